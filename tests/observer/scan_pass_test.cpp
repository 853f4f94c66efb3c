#include "observer/scan_pass.h"

#include <gtest/gtest.h>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;
using testing::linesOfKind;
using testing::ObserverHarness;

constexpr const char* kMeeting = R"json({"applications": [{"id": "chrome", "name": "Google Chrome", "pid": 5,
  "attributes": {"AXEnhancedUserInterface": false},
  "windows": [
    {"id": "meet", "AXRole": "AXWindow", "AXTitle": "Meet - abc-defg-hij",
     "AXPosition": {"point": [0, 25]}, "AXSize": {"size": [1280, 800]},
     "children": [
       {"id": "mic", "AXRole": "AXButton", "AXDescription": "Turn off microphone (ctrl + d)"},
       {"id": "block", "AXDOMClassList": ["vNKgIf"], "children": ["Ann", {"id": "words", "AXRole": "AXStaticText", "AXValue": "hello"}]}
     ]}
  ]}]})json";

/// The state that ends a run was restored: every written application got its
/// prior "AXEnhancedUserInterface" back and "AXManualAccessibility" off.
void expectRestored(const sim::SimDesktop& desktop, platform::Pid pid, bool prior) {
  std::string manual, enhanced;
  for (const auto& e : desktop.journal) {
    if (e.pid != pid) continue;
    if (e.attribute == platform::Attribute::ManualAccessibility) manual = e.value;
    if (e.attribute == platform::Attribute::EnhancedUserInterface) enhanced = e.value;
  }
  EXPECT_EQ(manual, "false");
  EXPECT_EQ(enhanced, prior ? "true" : "false");
}

TEST(ScanPass, GoneAfterFiveMissedPassesInARow) {
  ObserverHarness h(kMeeting);
  scanOnce(h.session);
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "meet"));
  h.takeLines();
  for (int i = 0; i < 4; ++i) scanOnce(h.session);
  EXPECT_TRUE(h.lines().empty());
  EXPECT_FALSE(h.sim->process.exitStatus);
  scanOnce(h.session);
  EXPECT_EQ(h.lines(), Lines{"GONE"});
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  expectRestored(h.sim->desktop, 5, false);
}

TEST(ScanPass, AWindowFoundAgainResetsTheMisses) {
  ObserverHarness h(kMeeting);
  auto meet = testing::nodeNamed(*h.sim, "meet");
  auto chrome = testing::nodeNamed(*h.sim, "chrome");
  scanOnce(h.session);
  for (int round = 0; round < 3; ++round) {
    h.sim->desktop.remove(meet);
    for (int i = 0; i < 4; ++i) scanOnce(h.session);
    meet->alive = true;
    h.sim->desktop.addChild(*chrome, meet);
    scanOnce(h.session);
  }
  EXPECT_TRUE(linesOfKind(h.lines(), "GONE").empty());
  EXPECT_FALSE(h.sim->process.exitStatus);
}

TEST(ScanPass, OneErrorAfterTwentyPassesWithoutAnyWindow) {
  ObserverHarness h(R"json({"applications": [{"name": "Google Chrome", "pid": 5, "windows": [{"AXTitle": "Inbox"}]}]})json");
  for (int i = 0; i < 19; ++i) scanOnce(h.session);
  EXPECT_TRUE(h.lines().empty());
  scanOnce(h.session);
  EXPECT_EQ(h.lines(), Lines{"ERR\tmeet window not found\ttoken=abc-defg-hij"});
  for (int i = 0; i < 40; ++i) scanOnce(h.session);
  EXPECT_EQ(h.lines().size(), 1u);
  EXPECT_FALSE(h.sim->process.exitStatus) << "it waits for the window without limit";
}

TEST(ScanPass, TheParentGoneEndsTheRunWithoutALine) {
  ObserverHarness h(kMeeting);
  scanOnce(h.session);
  h.takeLines();
  h.sim->process.endParent();
  scanOnce(h.session);
  EXPECT_TRUE(h.lines().empty());
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  expectRestored(h.sim->desktop, 5, false);
}

TEST(ScanPass, LinesOfAPassComeInOrder) {
  ObserverHarness h(kMeeting);
  scanOnce(h.session);
  EXPECT_EQ(h.takeLines(), (Lines{"INFO\tobserver attached", "CAPTION\tAnn\thello", "MUTE\t0",
                                  "RECT\t0,25,1280,800"}));
  // The remembered button answers at once: MUTE and RECT before the captions.
  testing::nodeNamed(*h.sim, "words")->attributes[platform::Attribute::Value] = platform::AttributeValue(std::string("hello all"));
  scanOnce(h.session);
  EXPECT_EQ(h.takeLines(), (Lines{"MUTE\t0", "RECT\t0,25,1280,800", "CAPTION\tAnn\thello all"}));
  // Relabelled to a name of neither list: forgotten; the walk finds no button.
  testing::nodeNamed(*h.sim, "mic")->attributes[platform::Attribute::Description] = platform::AttributeValue(std::string("Camera"));
  testing::nodeNamed(*h.sim, "words")->attributes[platform::Attribute::Value] = platform::AttributeValue(std::string("bye"));
  scanOnce(h.session);
  EXPECT_EQ(h.takeLines(), (Lines{"CAPTION\tAnn\tbye", "MUTE\t?", "RECT\t0,25,1280,800"}));
}

TEST(ScanPass, ARelabelledRememberedButtonReportsTheNewStateFirst) {
  ObserverHarness h(kMeeting);
  scanOnce(h.session);
  testing::nodeNamed(*h.sim, "mic")->attributes[platform::Attribute::Description] =
      platform::AttributeValue(std::string("Turn on microphone (ctrl + d)"));
  h.takeLines();
  scanOnce(h.session);
  EXPECT_EQ(h.takeLines().front(), "MUTE\t1");
}

TEST(ScanPass, AnUnreadableFrameWritesNoRect) {
  ObserverHarness h(kMeeting);
  testing::nodeNamed(*h.sim, "meet")->attributes[platform::Attribute::Size] = sim::ReadFailure{};
  scanOnce(h.session);
  EXPECT_TRUE(linesOfKind(h.lines(), "RECT").empty());
  EXPECT_EQ(linesOfKind(h.lines(), "MUTE").size(), 1u);
}

constexpr const char* kTwoWindows = R"json({"applications": [{"id": "chrome", "name": "Google Chrome", "pid": 5, "windows": [
    {"id": "meet", "AXTitle": "Meet - abc-defg-hij", "AXPosition": {"point": [0, 0]}, "AXSize": {"size": [100, 100]},
     "children": [{"AXDOMClassList": ["vNKgIf"], "children": ["Ann", "same words"]},
                  {"AXDOMClassList": ["vNKgIf"], "children": ["Ann", "meeting window"]}]},
    {"id": "side", "AXTitle": "abc-defg-hij captions", "AXPosition": {"point": [5, 5]}, "AXSize": {"size": [50, 50]},
     "children": [{"AXRole": "AXButton", "AXTitle": "Turn on microphone"},
                  {"AXRole": "AXButton", "AXTitle": "Turn off microphone"},
                  {"AXDOMClassList": ["vNKgIf"], "children": ["Ann", "same words"]},
                  {"AXDOMClassList": ["vNKgIf"], "children": ["Ann", "side window"]}]}
  ]}]})json";

TEST(ScanPass, BothWindowsShareTheCaptionMemoryAndTheMeetingWindowFrames) {
  ObserverHarness h(kTwoWindows);
  scanOnce(h.session);
  EXPECT_EQ(h.lines(), (Lines{"INFO\tcaption fallback window found", "INFO\tobserver attached",
                              "CAPTION\tAnn\tsame words", "CAPTION\tAnn\tmeeting window",
                              "ERR\tmeet mic conflict\tmic buttons disagree — reporting unknown",
                              "CAPTION\tAnn\tside window", "MUTE\t?", "RECT\t0,0,100,100"}));
}

TEST(ScanPass, TheFallbackWindowComingAndGoingIsReportedOnEachChange) {
  ObserverHarness h(kTwoWindows);
  auto side = testing::nodeNamed(*h.sim, "side");
  auto chrome = testing::nodeNamed(*h.sim, "chrome");
  scanOnce(h.session);
  scanOnce(h.session);
  h.sim->desktop.remove(side);
  scanOnce(h.session);
  scanOnce(h.session);
  side->alive = true;
  for (auto& child : side->children) child->alive = true;
  h.sim->desktop.addChild(*chrome, side);
  scanOnce(h.session);
  EXPECT_EQ(linesOfKind(h.lines(), "INFO"),
            (Lines{"INFO\tcaption fallback window found", "INFO\tobserver attached",
                   "INFO\tcaption fallback window gone", "INFO\tcaption fallback window found"}));
}

TEST(ScanPass, TheMeetingWindowsButtonWinsOverTheFallbackWindows) {
  ObserverHarness h(kTwoWindows);
  auto meet = testing::nodeNamed(*h.sim, "meet");
  auto button = std::make_shared<sim::Node>();
  button->attributes[platform::Attribute::Role] = platform::AttributeValue(std::string("AXButton"));
  button->attributes[platform::Attribute::Title] = platform::AttributeValue(std::string("Turn off microphone"));
  h.sim->desktop.addChild(*meet, button);
  scanOnce(h.session);
  EXPECT_TRUE(linesOfKind(h.lines(), "ERR").empty()) << "the fallback window's buttons are not examined";
  EXPECT_EQ(linesOfKind(h.lines(), "MUTE"), Lines{"MUTE\t0"});
}

TEST(ScanPass, TheObserverIsAttachedOnce) {
  ObserverHarness h(kMeeting);
  for (int i = 0; i < 3; ++i) scanOnce(h.session);
  EXPECT_EQ(linesOfKind(h.lines(), "INFO"), Lines{"INFO\tobserver attached"});
}

TEST(ScanPass, NoObserverWhileNoWindowWasFound) {
  ObserverHarness h(R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": []}]})json");
  scanOnce(h.session);
  EXPECT_FALSE(h.session.changes.attached());
}

}  // namespace
}  // namespace quorvel
