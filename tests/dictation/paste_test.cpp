#include "dictation/paste.h"

#include <gtest/gtest.h>

#include "dictation/key_tables.h"
#include "support/sim_fixture.h"

namespace quorvel::Scribe {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kDesktop = R"json({
  "applications": [
    {"id": "notes", "name": "Notes", "pid": 10, "frontmost": true,
     "windows": [{"children": [{"id": "area", "AXRole": "AXTextArea"},
                               {"id": "label", "AXRole": "AXStaticText", "settable": {"AXValue": false}},
                               {"id": "mystery", "AXRole": {"fail": true}},
                               {"id": "canvas", "AXRole": "AXGroup", "settable": {"AXValue": true}}]}]},
    {"id": "slow", "name": "Slow", "pid": 20, "activationDelay": 0.2},
    {"id": "sleepy", "name": "Sleepy", "pid": 30, "activationDelay": 0.7},
    {"id": "stubborn", "name": "Stubborn", "pid": 40, "refusesActivation": true}
  ],
  "focused": "area"})json";

/// A desktop with the paste machinery on it.
struct PasteDesk {
  explicit PasteDesk(const char* description = kDesktop)
      : sim(testing::simFrom(description)), channel(sim->platform()), paste(sim->platform(), channel) {}
  double elapsed(const std::function<void()>& action) {
    double start = sim->runLoop.now();
    action();
    return sim->runLoop.now() - start;
  }
  void focus(const char* id) {
    sim->desktop.systemWide->attributes["AXFocusedUIElement"] = sim::NodeRef{testing::nodeNamed(*sim, id)};
  }
  std::string posted() {
    std::string out;
    for (const auto& p : sim->world->keyboard.posted) {
      if (!out.empty()) out += ' ';
      out += std::to_string(p.keycode);
      out += p.down ? "+" : "-";
      EXPECT_EQ(p.marker, eventMarker);
    }
    return out;
  }
  std::unique_ptr<sim::SimTestPlatform> sim;
  EventChannel channel;
  Paste paste;
};

struct PasteTest : ::testing::Test, PasteDesk {};

TEST_F(PasteTest, BringToFront) {
  EXPECT_DOUBLE_EQ(elapsed([&] { EXPECT_TRUE(paste.bringToFront(10)); }), 0.0) << "already in front: no wait";
  double took = elapsed([&] { EXPECT_TRUE(paste.bringToFront(20)); });
  EXPECT_GE(took, 0.2);
  EXPECT_LT(took, 0.25) << "polled every 0.02 s";
  took = elapsed([&] { EXPECT_FALSE(paste.bringToFront(30)); });
  EXPECT_NEAR(took, 0.5, 0.03) << "the deadline";
  EXPECT_TRUE(sim->streams.err().empty()) << "a slow activation is no diagnostic";
  EXPECT_FALSE(paste.bringToFront(40));
  EXPECT_FALSE(paste.bringToFront(99));
  EXPECT_EQ(sim->streams.err(), "scribe: could not re-activate the dictation target\n"
                                "scribe: could not re-activate the dictation target\n");
}

TEST_F(PasteTest, FocusedTextField) {
  EXPECT_EQ(paste.focusedTextField(), true);
  focus("label");
  EXPECT_EQ(paste.focusedTextField(), false);
  focus("canvas");
  EXPECT_EQ(paste.focusedTextField(), true) << "a settable value takes text";
  focus("mystery");
  EXPECT_EQ(paste.focusedTextField(), std::nullopt);
  sim->desktop.systemWide->attributes.erase("AXFocusedUIElement");
  EXPECT_EQ(paste.focusedTextField(), std::nullopt);
}

TEST_F(PasteTest, WaitsForModifiersForAtMostOneSecond) {
  sim->world->keyboard.flags = Flag::Shift;
  sim->runLoop.postAfter(0.3, [&] { sim->world->keyboard.flags = 0; });
  EXPECT_NEAR(elapsed([&] { paste.waitForModifiersReleased(); }), 0.3, 0.011);
  EXPECT_TRUE(sim->streams.err().empty());
  sim->world->keyboard.flags = Flag::Command | 0x8;
  EXPECT_NEAR(elapsed([&] { paste.waitForModifiersReleased(); }), 1.0, 0.011);
  EXPECT_EQ(sim->streams.err(), "scribe: modifiers still held, pasting anyway\n");
  sim->world->keyboard.flags = 0x10000 | Flag::SecondaryFn;  // Caps Lock and fn are not waited for
  EXPECT_DOUBLE_EQ(elapsed([&] { paste.waitForModifiersReleased(); }), 0.0);
}

TEST_F(PasteTest, TheVKeyOfTheCurrentLayout) {
  EXPECT_EQ(paste.vKeycode(), 9);
  sim->world->keyboard.commandTranslations = sim::SimKeyboard::dvorakLayout();
  EXPECT_EQ(paste.vKeycode(), 47);
  sim->world->keyboard.commandTranslations.clear();
  EXPECT_EQ(paste.vKeycode(), 9);
  sim->world->keyboard.hasLayout = false;
  EXPECT_EQ(paste.vKeycode(), 9);
  EXPECT_EQ(sim->streams.err(),
            "scribe: could not map ⌘V in the current keyboard layout, using the ANSI V keycode\n"
            "scribe: no Unicode keyboard layout, using the ANSI V keycode\n");
}

TEST_F(PasteTest, TheChordAndItsFailures) {
  struct Case {
    std::set<int> failing;
    bool sourceFails;
    bool submit;
    const char* posted;
    const char* reply;
    const char* log;
  } cases[] = {
      {{}, false, false, "55+ 9+ 9- 55-", R"({"event":"chord_sent"})", ""},
      {{}, false, true, "55+ 9+ 9- 55- 36+ 36-", R"({"event":"chord_sent"})", ""},
      {{}, true, false, "", R"({"code":"paste_failed","event":"error","message":"could not create an event source"})", ""},
      {{0}, false, false, "55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{1}, false, false, "55+ 55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{2}, false, false, "55+ 9+ 55-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{3}, false, false, "55+ 9+ 9-", R"({"code":"paste_failed","event":"error","message":"could not send the paste chord"})", ""},
      {{4}, false, true, "55+ 9+ 9- 55-", R"({"event":"chord_sent"})", "scribe: could not press Enter after the paste\n"},
      {{5}, false, true, "55+ 9+ 9- 55- 36+", R"({"event":"chord_sent"})", "scribe: could not press Enter after the paste\n"},
  };
  for (const auto& c : cases) {
    PasteDesk t;
    t.sim->world->keyboard.failingPosts = c.failing;
    t.sim->world->keyboard.eventSourceFails = c.sourceFails;
    t.paste.pasteChord(c.submit);
    EXPECT_EQ(t.posted(), c.posted) << c.posted;
    EXPECT_EQ(t.sim->streams.outLines(), Lines{c.reply}) << c.posted;
    EXPECT_EQ(t.sim->streams.err(), c.log) << c.posted;
  }
}

TEST_F(PasteTest, TheChordTimesAndFlags) {
  double took = elapsed([&] { paste.pasteChord(true); });
  EXPECT_NEAR(took, 0.21, 0.001) << "0.06 s before Command up, 0.15 s before Return";
  const auto& posted = sim->world->keyboard.posted;
  ASSERT_EQ(posted.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(posted[i].flags, Flag::Command);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(posted[i].flags, 0u);
}

}  // namespace
}  // namespace quorvel::Scribe
