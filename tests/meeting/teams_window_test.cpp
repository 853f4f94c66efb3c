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

// Teams as Linux users have it: a tab among others in a browser, a web app
// window of the browser's own process, Firefox; found with no variable set.
constexpr const char* kBrowsers = R"json({"applications": [
  {"id": "chromium", "name": "Chromium", "pid": 50, "windows": [
    {"id": "news", "AXTitle": "News", "children": [{"AXRole": "AXWebArea", "children": [{"id": "story", "AXDOMIdentifier": "story"}]}]},
    {"id": "call", "AXTitle": "Weekly sync | Microsoft Teams",
     "children": [{"AXRole": "AXWebArea", "children": [{"children": [{"AXDOMIdentifier": "hangup-button"}]}]}]}]},
  {"id": "firefox", "name": "Firefox", "pid": 51, "windows": [{"id": "mail", "AXTitle": "Inbox"}]}
]})json";

TEST(TeamsWindow, OnLinuxACallInABrowserIsFoundByItsContentWithNoVariableSet) {
  ObserverHarness h(kBrowsers, {}, "", "teams", "linux");
  EXPECT_TRUE(h.session.teamsWindows.findTeamsMeetingWindow() == testing::elementNamed(*h.sim, "call"));
  EXPECT_EQ(h.session.observed.observedPid, 50);
  EXPECT_EQ(h.lines(), Lines{"INFO\tteams call window\ttitle=Weekly sync | Microsoft Teams subrole= windows=2 candidates=1"});
  EXPECT_TRUE(h.sim->accessibility.walkedEveryPass.contains(50)) << "a backend that keeps what it read keeps it";

  ObserverHarness given(kBrowsers, {{"TARVO_TEAMS_APP_HINTS", "Firefox"}}, "", "teams", "linux");
  EXPECT_FALSE(given.session.teamsWindows.findTeamsMeetingWindow()) << "the host's list replaces the browsers";
  ObserverHarness elsewhere(kBrowsers, {}, "", "teams");
  EXPECT_FALSE(elsewhere.session.teamsWindows.findTeamsMeetingWindow()) << "only on Linux";
}

TEST(TeamsWindow, ABrowserWithManyWindowsNamesABoundedListOfTitles) {
  std::string windows;
  for (int i = 0; i < 12; ++i) {
    windows += std::string(i ? "," : "") + R"({"AXTitle": "Tab )" + std::to_string(i) + " " + std::string(90, 'x') + R"("})";
  }
  ObserverHarness h(R"({"applications": [{"name": "Google Chrome", "pid": 52, "windows": [)" + windows + "]}]}", {}, "",
                    "teams", "linux");
  EXPECT_FALSE(h.session.teamsWindows.findTeamsMeetingWindow());
  ASSERT_EQ(h.lines().size(), 1u);
  std::string line = h.lines()[0];
  EXPECT_EQ(line.rfind("ERR\tteams call window not found\tanchor=hangup-button windows=12 titles=Tab 0 xxx", 0), 0u);
  std::string cut = "Tab 0 " + std::string(74, 'x') + "\u2026|Tab 1 ";
  EXPECT_NE(line.find(cut), std::string::npos) << "each title cut to 80 characters";
  EXPECT_EQ(line.substr(line.size() - 4), "|\u2026") << "eight titles, then an ellipsis";
  EXPECT_EQ(line.find("Tab 8"), std::string::npos);
}

TEST(TeamsWindow, AWindowSearchedInVainIsNotWalkedAgainWhileNothingBelowItChanged) {
  ObserverHarness h(kBrowsers, {}, "", "teams", "linux");
  h.sim->accessibility.stamps = 1;
  h.session.teamsWindows.findTeamsMeetingWindow();
  h.sim->desktop.stats.trackPairs = true;
  h.sim->desktop.stats.reset();
  h.session.teamsWindows.findTeamsMeetingWindow();
  const sim::Node* story = testing::nodeNamed(*h.sim, "story").get();
  for (const auto& [pair, count] : h.sim->desktop.stats.perPair) {
    EXPECT_NE(pair.first, story) << "the news window's page was walked again";
  }
  // Something changed below it: walked again, and a call there is found.
  testing::nodeNamed(*h.sim, "story")->attributes[platform::Attribute::Identifier] =
      platform::AttributeValue(std::string("hangup-button"));
  h.sim->accessibility.stamps = 2;
  EXPECT_TRUE(h.session.teamsWindows.findTeamsMeetingWindow() == testing::elementNamed(*h.sim, "news"));
}

TEST(TeamsWindow, ABrowserCountsAsATeamsWindowOnlyWhileItShowsTeams) {
  struct Case {
    const char* name;
    const char* window;
    bool counts;
  } cases[] = {
      {"the tab went back to the calendar", R"({"AXTitle": "Calendar | Microsoft Teams"})", true},
      {"a Teams address whatever its title", R"({"AXTitle": "Loading", "AXDocument": {"url": "https://teams.microsoft.com/v2/"}})", true},
      {"another page", R"({"AXTitle": "Inbox", "AXDocument": {"url": "https://mail.example.com/"}})", false},
  };
  for (const Case& c : cases) {
    ObserverHarness h(std::string(R"({"applications": [{"name": "Chromium", "pid": 53, "windows": [)") + c.window + "]}]}",
                      {}, "", "teams", "linux");
    EXPECT_EQ(h.session.teamsWindows.teamsAppHasWindow(), c.counts) << c.name;
  }
  ObserverHarness wrapper(R"({"applications": [{"name": "teams-for-linux", "pid": 54, "windows": [{"AXTitle": "x"}]}]})",
                          {}, "", "teams", "linux");
  EXPECT_TRUE(wrapper.session.teamsWindows.teamsAppHasWindow()) << "any window of the wrapper, as of Teams itself";
}

}  // namespace
}  // namespace quorvel
