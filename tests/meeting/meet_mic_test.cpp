#include "meeting/meet_mic.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

TEST(MatchesMicLabel, WholeLabelOrNameFollowedBySpaceParenthesis) {
  const std::vector<std::string> names = {"", "Turn off microphone", "Désactiver le micro"};
  struct Case {
    const char* label;
    bool matches;
  } cases[] = {
      {"Turn off microphone", true},
      {"Turn off microphone (⌘ + d)", true},
      {"Turn off microphones", false},
      {"turn off microphone", false},
      {"Turn off microphone(ctrl + d)", false},
      {" Turn off microphone", false},
      {"Désactiver le micro (ctrl + d)", true},
      {"", false},
      {"anything", false},  // the empty name never matches
  };
  for (const auto& c : cases) EXPECT_EQ(matchesMicLabel(c.label, names), c.matches) << c.label;
}

constexpr const char* kButtons = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [{"id": "w", "children": [
  {"id": "on1", "AXRole": "AXButton", "AXDescription": "Turn on microphone"},
  {"id": "on2", "AXRole": "AXPopUpButton", "AXTitle": "Turn on microphone (ctrl + d)"},
  {"id": "off", "AXRole": "AXMenuButton", "AXValue": "Turn off microphone"},
  {"id": "notButton", "AXRole": "AXStaticText", "AXValue": "Turn off microphone"},
  {"id": "unlabelled", "AXRole": "AXButton"}
]}]}]})json";

struct MicTrackerTest : ::testing::Test {
  std::unique_ptr<sim::SimTestPlatform> sim = testing::simFrom(kButtons);
  Vocabulary vocabulary = loadVocabulary({});
  ElementAccess access{sim->accessibility};
  LineOutput output{sim->streams};
  MeetMicTracker mic{access, vocabulary, output};
  void offer(std::initializer_list<const char*> ids) {
    for (const char* id : ids) mic.noteMeetMicButton(testing::elementNamed(*sim, id));
  }
};

TEST_F(MicTrackerTest, AgreeingButtonsSettleTheStateAndTheFirstIsRemembered) {
  EXPECT_FALSE(mic.beginPass());
  offer({"notButton", "unlabelled", "on1", "on2"});
  mic.closeAfterMeetingWindow();
  mic.endPass();
  EXPECT_EQ(mic.state(), MicState(true));
  EXPECT_TRUE(mic.rememberedButton() == testing::elementNamed(*sim, "on1"));
  EXPECT_TRUE(sim->streams.out().empty());
}

TEST_F(MicTrackerTest, DisagreeingButtonsGiveUnknownAndOneErrorLine) {
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_FALSE(mic.beginPass());
    offer({"on1", "off", "on2"});
    mic.closeAfterMeetingWindow();
    mic.endPass();
    EXPECT_EQ(mic.state(), std::nullopt);
    EXPECT_FALSE(mic.rememberedButton());
  }
  EXPECT_EQ(sim->streams.outLines(),
            std::vector<std::string>{"ERR\tmeet mic conflict\tmic buttons disagree — reporting unknown"});
}

TEST_F(MicTrackerTest, TheRememberedButtonAnswersAtOnceUntilItsLabelStopsMatching) {
  mic.beginPass();
  offer({"off"});
  mic.endPass();
  auto off = testing::nodeNamed(*sim, "off");

  off->attributes[platform::Attribute::Value] = platform::AttributeValue(std::string("Turn on microphone"));
  EXPECT_TRUE(mic.beginPass());
  EXPECT_EQ(mic.state(), MicState(true));
  sim->desktop.stats.reset();
  offer({"on1", "off"});
  EXPECT_EQ(sim->desktop.stats.reads, 0u) << "a settled pass examines no buttons";

  off->attributes[platform::Attribute::Value] = platform::AttributeValue(std::string("Camera"));
  EXPECT_FALSE(mic.beginPass());
  EXPECT_FALSE(mic.rememberedButton());
}

TEST_F(MicTrackerTest, AButtonInBothListsSaysMuted) {
  vocabulary.meetMicUnmutedNames.push_back("Turn on microphone");
  mic.beginPass();
  offer({"on1"});
  EXPECT_EQ(mic.state(), MicState(true));
}

}  // namespace
}  // namespace quorvel
