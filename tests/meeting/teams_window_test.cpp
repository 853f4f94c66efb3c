#include "meeting/teams_window.h"

#include <gtest/gtest.h>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;
using testing::ObserverHarness;

constexpr const char* kTwoCallWindows = R"json({"applications": [{"id": "teams", "name": "Microsoft Teams", "pid": 30, "windows": [
  {"id": "main", "AXTitle": "Chat | Microsoft Teams", "AXSubrole": "AXStandardWindow"},
  {"id": "call", "AXTitle": "Weekly | Microsoft Teams", "AXSubrole": "AXStandardWindow",
   "children": [{"children": [{"AXDOMIdentifier": "hangup-button"}]}]},
  {"id": "compact", "AXTitle": "Weekly (compact)", "AXSubrole": "AXSystemDialog",
   "children": [{"AXDOMIdentifier": "hangup-button"}]}
]}]})json";

TEST(TeamsWindow, TheCompactCallViewIsPreferred) {
  ObserverHarness h(kTwoCallWindows, {}, "", "teams");
  EXPECT_TRUE(h.session.teamsWindows.findTeamsMeetingWindow() == testing::elementNamed(*h.sim, "compact"));
  EXPECT_EQ(h.session.observed.observedPid, 30);
  EXPECT_EQ(h.lines(), Lines{"INFO\tteams call window\ttitle=Weekly (compact) subrole=AXSystemDialog windows=3 candidates=2"});
  h.session.teamsWindows.findTeamsMeetingWindow();
  EXPECT_EQ(h.lines().size(), 1u) << "the same report is written once";
}

TEST(TeamsWindow, WithoutACompactViewTheFirstCandidate) {
  ObserverHarness h(kTwoCallWindows, {}, "", "teams");
  testing::nodeNamed(*h.sim, "compact")->attributes[platform::Attribute::Subrole] = sim::ReadFailure{};
  EXPECT_TRUE(h.session.teamsWindows.findTeamsMeetingWindow() == testing::elementNamed(*h.sim, "call"));
}

TEST(TeamsWindow, NoCallWindowIsReportedPerDistinctDetail) {
  ObserverHarness h(R"json({"applications": [
    {"name": "MSTeams", "pid": 31, "windows": [{"AXTitle": "Chat"}, {"id": "middle"}, {"AXTitle": "Calendar"}]},
    {"name": "Microsoft Teams (work or school)", "pid": 32, "attributes": {"AXWindows": {"fail": true}}},
    {"name": "microsoft teams", "pid": 33, "windows": [{"children": [{"AXDOMIdentifier": "hangup-button"}]}]}
  ]})json", {}, "", "teams");
  EXPECT_FALSE(h.session.teamsWindows.findTeamsMeetingWindow());
  testing::nodeNamed(*h.sim, "middle")->attributes[platform::Attribute::Title] = platform::AttributeValue(std::string("Files"));
  h.session.teamsWindows.findTeamsMeetingWindow();
  h.session.teamsWindows.findTeamsMeetingWindow();
  EXPECT_EQ(h.lines(), (Lines{"ERR\tteams call window not found\tanchor=hangup-button windows=3 titles=Chat||Calendar",
                              "ERR\tteams call window not found\tanchor=hangup-button windows=3 titles=Chat|Files|Calendar"}));
  EXPECT_EQ(h.session.enhanced.prior().size(), 2u) << "both Teams applications were switched on";
}

TEST(TeamsWindow, ALaterApplicationCanSupplyTheWindow) {
  ObserverHarness h(R"json({"applications": [
    {"name": "Microsoft Teams", "pid": 32, "attributes": {"AXWindows": {"fail": true}}},
    {"name": "MSTeams", "pid": 34, "windows": [{"id": "w", "children": [{"AXDOMIdentifier": "hangup-button"}]}]}
  ]})json", {}, "", "teams");
  EXPECT_TRUE(h.session.teamsWindows.findTeamsMeetingWindow() == testing::elementNamed(*h.sim, "w"));
  EXPECT_EQ(h.session.observed.observedPid, 34);
}

TEST(TeamsWindow, AnyWindowOfATeamsApplicationCounts) {
  ObserverHarness h(R"json({"applications": [
    {"name": "Slack", "pid": 40, "windows": [{"AXTitle": "x"}]},
    {"id": "t", "name": "Microsoft Teams", "pid": 41, "windows": [{"id": "main", "AXTitle": "Chat"}]}]})json", {}, "", "teams");
  EXPECT_TRUE(h.session.teamsWindows.teamsAppHasWindow());
  h.sim->desktop.remove(testing::nodeNamed(*h.sim, "main"));
  EXPECT_FALSE(h.session.teamsWindows.teamsAppHasWindow());
}

}  // namespace
}  // namespace quorvel
