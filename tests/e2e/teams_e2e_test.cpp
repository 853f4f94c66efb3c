// The real binary following a Teams call on described desktops.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "support/observer_run.h"

namespace quorvel::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(TeamsDemo, FollowsTheCompactViewUntilEveryTeamsWindowIsGone) {
  ObserverRun run(readFile(QUORVEL_SOURCE_DIR "/examples/teams-demo.json"), {"", "Teams", "live"});
  ASSERT_TRUE(run.waitFor("INFO\tteams call window\ttitle=Weekly sync (compact view) subrole=AXSystemDialog windows=3 candidates=2"));
  Lines rest = run.process->readAllLines(15);
  double ended = run.elapsed();
  EXPECT_EQ(run.process->wait(3), 0);
  rest.insert(rest.begin(), run.seen.begin(), run.seen.end());

  auto has = [&](const std::string& line) { return std::find(rest.begin(), rest.end(), line) != rest.end(); };
  for (const char* line : {"SAMPLE\tAnn Lee\t1", "SAMPLE\tBob Ray\t1", "CAPTION\tAnn Lee\tLet's begin with the roadmap.",
                           "CAPTION\tBob Ray\tSure,", "CAPTION\tBob Ray\tSure, the roadmap is ready.", "MUTE\t0",
                           "MUTE\t1", "RECT\t1500,80,360,240"}) {
    EXPECT_TRUE(has(line)) << line;
  }
  EXPECT_FALSE(has("SAMPLE\tNobody\t1"));
  EXPECT_EQ(rest.back(), "GONE");
  // The call ends at 4 s, but the main window stays until 6 s: only then do
  // five passes without any Teams window end the run.
  EXPECT_GT(ended, 6.0 + 4 * 0.35);
  run.expectRestored({{5200, false}});
}

TEST(Teams, AnUndeterminedMicStillWritesMute) {
  ObserverRun run(R"json({"applications": [{"name": "MSTeams", "pid": 61, "windows": [
      {"AXTitle": "Call", "AXPosition": {"point": [1, 2]}, "AXSize": {"size": [3, 4]},
       "children": [{"AXDOMIdentifier": "hangup-button"}]}]}]})json",
                  {"", "msteams-call", "live"});
  ASSERT_TRUE(run.waitFor("MUTE\t?"));
  ASSERT_TRUE(run.waitFor("RECT\t1,2,3,4"));
  ASSERT_TRUE(run.waitFor("MUTE\t?"));
  run.process->closeStdin();
  EXPECT_EQ(run.process->wait(3), 0);
  EXPECT_NE(std::find(run.seen.begin(), run.seen.end(),
                      "ERR\tteams mic button not found\tanchor=microphone-button window=Call"),
            run.seen.end());
}

TEST(Teams, NoMissesWithoutAnyCallBeforeTheFirst) {
  ObserverRun run(R"json({"applications": [{"name": "Microsoft Teams", "pid": 62, "windows": []}],
                          "timeline": [{"at": 0.5, "quit": "nothing-yet"}]})json", {"", "teams", "live"});
  // A description error names the bad step; the run does not start.
  EXPECT_EQ(run.process->wait(3), 1);

  ObserverRun idle(R"json({"applications": [{"id": "t", "name": "Microsoft Teams", "pid": 62, "windows": []}],
                           "timeline": [{"at": 0.5, "quit": "t"}]})json", {"", "teams", "live"});
  EXPECT_EQ(idle.process->wait(2.5), std::nullopt) << "keeps waiting for a first call";
  idle.process->closeStdin();
  EXPECT_EQ(idle.process->readAllLines(2), Lines{});
  EXPECT_EQ(idle.process->wait(3), 0);
}

}  // namespace
}  // namespace quorvel::testing
