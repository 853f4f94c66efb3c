#include "meeting/teams_mic.h"

#include <gtest/gtest.h>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kCall = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"id": "w", "AXTitle": "Weekly", "children": [
    {"id": "button", "AXRole": "AXButton", "AXDOMIdentifier": "microphone-button", "AXDescription": "Mute mic (Ctrl+Shift+M)",
     "children": [{"id": "icon", "AXDOMClassList": ["fui-Icon-regular"]}]}]},
  {"id": "w2", "AXTitle": "Other call", "children": [
    {"id": "button2", "AXDOMIdentifier": "microphone-button", "AXDescription": "Unmute mic"}]}
]}]})json";

struct TeamsMicTest : ::testing::Test {
  testing::ObserverHarness h{kCall, {}, "", "teams"};
  MicState probe(const char* window = "w") {
    return h.session.teamsMic.probeTeamsMicState(testing::elementNamed(*h.sim, window));
  }
  void set(const char* id, platform::Attribute attribute, sim::SimValue value) {
    testing::nodeNamed(*h.sim, id)->attributes[attribute] = std::move(value);
  }
  static sim::SimValue text(const char* t) { return platform::AttributeValue(std::string(t)); }
};

TEST_F(TeamsMicTest, TheDecisionTable) {
  EXPECT_EQ(probe(), MicState(false));  // "Mute mic (" matches the unmuted name
  set("button", platform::Attribute::Description, text("Unmute mic"));
  EXPECT_EQ(probe(), MicState(true));
  set("icon", platform::Attribute::ClassList, platform::AttributeValue(platform::TextList{"fui-Icon-filled"}));
  EXPECT_EQ(probe(), MicState(false));
  set("button", platform::Attribute::Description, text("Micro coupé"));
  EXPECT_EQ(probe(), std::nullopt);
  EXPECT_EQ(h.lines(), (Lines{"ERR\tteams mic conflict\tname says muted but live icon present — failing open",
                              "ERR\tteams mic label unmatched\tMicro coupé"}));
}

TEST_F(TeamsMicTest, TheButtonIsKeptWhileItCarriesItsIdentifier) {
  probe();
  h.sim->desktop.stats.reset();
  probe();
  EXPECT_EQ(h.sim->desktop.stats.reads, 4u) << "no search: the identifier, then value, title, description";
  set("button", platform::Attribute::Description, text("Mikrofon"));
  probe();
  h.sim->desktop.stats.reset();
  probe();
  EXPECT_EQ(h.sim->desktop.stats.reads, 4u) << "an unmatched label keeps the button too";

  set("button", platform::Attribute::Identifier, text("microphone-button-old"));
  EXPECT_EQ(probe(), std::nullopt);
  EXPECT_EQ(h.lines().back(), "ERR\tteams mic button not found\tanchor=microphone-button window=Weekly");
}

TEST_F(TeamsMicTest, AnotherWindowDropsTheButton) {
  EXPECT_EQ(probe("w"), MicState(false));
  EXPECT_EQ(probe("w2"), MicState(true));
}

TEST_F(TeamsMicTest, AnUnnamedButtonIsSearchedAgainNextPass) {
  auto button = testing::nodeNamed(*h.sim, "button");
  button->attributes.erase(platform::Attribute::Description);
  EXPECT_EQ(probe(), std::nullopt);
  EXPECT_EQ(h.lines(), Lines{"ERR\tteams mic button unnamed\twindow=Weekly"});
  set("button", platform::Attribute::Title, text("Unmute mic"));
  EXPECT_EQ(probe(), MicState(true));
}

}  // namespace
}  // namespace quorvel
