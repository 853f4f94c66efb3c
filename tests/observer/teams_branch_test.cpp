#include <gtest/gtest.h>

#include "observer/scan_pass.h"
#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;
using testing::linesOfKind;

constexpr const char* kTeams = R"json({"applications": [{"id": "teams", "name": "Microsoft Teams", "pid": 30,
  "attributes": {"AXEnhancedUserInterface": false}, "windows": [
  {"id": "main", "AXTitle": "Chat | Microsoft Teams"},
  {"id": "call", "AXTitle": "Weekly", "AXSubrole": "AXSystemDialog", "AXPosition": {"point": [10, 20]}, "AXSize": {"size": [300, 200]},
   "children": [{"AXDOMIdentifier": "hangup-button"},
                {"AXRole": "AXGroup", "AXDescription": "Ann is speaking"},
                {"AXDescription": "Live Captions", "children": [
                   {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann", "hello"]}]}]}
]}]})json";

struct TeamsBranchTest : ::testing::Test {
  testing::ObserverHarness h{kTeams, {}, "", "MSTeams"};
  void pass(int times = 1) {
    for (int i = 0; i < times; ++i) scanOnce(h.session);
  }
  std::shared_ptr<sim::Node> call = testing::nodeNamed(*h.sim, "call");
  std::shared_ptr<sim::Node> app = testing::nodeNamed(*h.sim, "teams");
};

TEST_F(TeamsBranchTest, APassReadsTheCallThenMuteAndRect) {
  pass();
  EXPECT_EQ(h.lines(), (Lines{"INFO\tteams call window\ttitle=Weekly subrole=AXSystemDialog windows=2 candidates=1",
                              "INFO\tobserver attached", "SAMPLE\tAnn\t1", "CAPTION\tAnn\thello",
                              "ERR\tteams mic button not found\tanchor=microphone-button window=Weekly",
                              "MUTE\t?", "RECT\t10,20,300,200"}));
}

TEST_F(TeamsBranchTest, NoMissesWhileTheMainWindowStays) {
  pass();
  h.sim->desktop.remove(call);
  pass(20);
  EXPECT_FALSE(h.sim->process.exitStatus);
  EXPECT_EQ(h.session.counters.missCount, 0);
}

TEST_F(TeamsBranchTest, GoneOnTheFifthPassAfterEveryTeamsWindowIsGone) {
  pass();
  h.sim->desktop.remove(call);
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "main"));
  h.takeLines();
  pass(4);
  EXPECT_FALSE(h.sim->process.exitStatus);
  pass();
  EXPECT_EQ(h.lines(), Lines{"GONE"});
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_EQ(h.sim->desktop.journal.back().value, "false");
}

TEST_F(TeamsBranchTest, ACallFoundAgainResetsTheMisses) {
  pass();
  h.sim->desktop.remove(call);
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "main"));
  pass(3);
  call->alive = true;
  for (auto& child : call->children) child->alive = true;
  h.sim->desktop.addChild(*app, call);
  pass();
  EXPECT_EQ(h.session.counters.missCount, 0);
}

TEST_F(TeamsBranchTest, NothingIsCountedBeforeTheFirstCall) {
  h.sim->desktop.remove(call);
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "main"));
  pass(30);
  EXPECT_FALSE(h.sim->process.exitStatus);
  EXPECT_TRUE(h.lines().empty());
}

// The same call in a browser tab, found with no variable set on Linux: the
// browser stays, so its windows decide whether the call is over.
constexpr const char* kTeamsTab = R"json({"applications": [{"id": "chromium", "name": "Chromium", "pid": 60,
  "attributes": {"AXEnhancedUserInterface": false}, "windows": [
  {"id": "other", "AXTitle": "News"},
  {"id": "tab", "AXTitle": "Weekly | Microsoft Teams", "AXPosition": {"point": [10, 20]}, "AXSize": {"size": [300, 200]},
   "children": [{"id": "page", "AXRole": "AXWebArea", "children": [{"AXDOMIdentifier": "hangup-button"}]}]}
]}]})json";

TEST(TeamsInABrowser, TheTabGoingBackToTheCalendarIsNoEndButLeavingTeamsIs) {
  testing::ObserverHarness h{kTeamsTab, {}, "", "teams", "linux"};
  auto tab = testing::nodeNamed(*h.sim, "tab");
  scanOnce(h.session);
  EXPECT_EQ(linesOfKind(h.lines(), "MUTE").size(), 1u);
  // The call ends: the tab shows the calendar.
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "page"));
  tab->attributes[platform::Attribute::Title] = platform::AttributeValue(std::string("Calendar | Microsoft Teams"));
  for (int i = 0; i < 20; ++i) scanOnce(h.session);
  EXPECT_FALSE(h.sim->process.exitStatus);
  EXPECT_EQ(h.session.counters.missCount, 0);
  // The tab is closed (the window shows another one): the fifth pass ends it.
  tab->attributes[platform::Attribute::Title] = platform::AttributeValue(std::string("News"));
  h.takeLines();
  for (int i = 0; i < 4; ++i) scanOnce(h.session);
  EXPECT_FALSE(h.sim->process.exitStatus);
  scanOnce(h.session);
  EXPECT_EQ(h.lines(), (Lines{"ERR\tteams call window not found\tanchor=hangup-button windows=2 titles=News|News", "GONE"}));
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_EQ(h.sim->desktop.journal.back().value, "false") << "the browser's setting put back";
}

}  // namespace
}  // namespace quorvel
