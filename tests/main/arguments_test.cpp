#include "main/arguments.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ParseArguments, ChoosesThePersonalityOrAUsageError) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    int expected;  // 0 scribe, 1 observer, 2 version, 3 help, 4 usage
  } cases[] = {
      {{"quorvel"}, 4},
      {{"quorvel", "--scribe"}, 0},
      {{"quorvel", "--scribe", "x", "y"}, 4},
      {{"quorvel", "--scribe", "x", "live"}, 1},
      {{"quorvel", "--scribe", "x"}, 4},
      {{"quorvel", "title", "token"}, 4},
      {{"quorvel", "title", "token", "live"}, 1},
      {{"quorvel", "title", "token", "dump"}, 1},
      {{"quorvel", "title", "token", "list"}, 1},
      {{"quorvel", "title", "token", "mic"}, 1},
      {{"quorvel", "title", "token", "LIVE"}, 4},
      {{"quorvel", "title", "token", "live", "extra"}, 4},
      {{"quorvel", "--SCRIBE"}, 4},
      {{"quorvel", "--version"}, 2},
      {{"quorvel", "--version", "x"}, 4},
      {{"quorvel", "--version", "x", "live"}, 1},
      {{"quorvel", "-v"}, 4},
      {{"quorvel", "--help"}, 3},
      {{"quorvel", "-h"}, 3},
      {{"quorvel", "--help", "x"}, 4},
      {{"quorvel", "-help"}, 4},
      {{"quorvel", "--HELP"}, 4},
      {{"quorvel", "--help", "x", "live"}, 1},
  };
  for (const auto& c : cases) {
    Invocation got = parseArguments(c.args);
    EXPECT_EQ(static_cast<int>(got.index()), c.expected) << ::testing::PrintToString(c.args);
  }
  auto observer = std::get<ObserverArguments>(parseArguments({"q", "Meet - x", "tok", "live"}));
  EXPECT_EQ(observer.targetTitle, "Meet - x");
  EXPECT_EQ(observer.fallbackToken, "tok");
  EXPECT_EQ(observer.mode, "live");
}

TEST(TokenMeansTeams, AnyLetterCaseAnywhereInTheToken) {
  EXPECT_TRUE(tokenMeansTeams("teams"));
  EXPECT_TRUE(tokenMeansTeams("MSTEAMS-call"));
  EXPECT_TRUE(tokenMeansTeams("myTeAmSmeeting"));
  EXPECT_FALSE(tokenMeansTeams("abc-defg-hij"));
  EXPECT_FALSE(tokenMeansTeams("team"));
}

}  // namespace
}  // namespace quorvel
