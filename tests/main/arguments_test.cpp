#include "main/arguments.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ParseArguments, ChoosesThePersonalityOrAUsageError) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    int expected;  // 0 scribe, 1 observer, 2 usage
  } cases[] = {
      {{"quorvel"}, 2},
      {{"quorvel", "--scribe"}, 0},
      {{"quorvel", "--scribe", "x", "y"}, 2},
      {{"quorvel", "--scribe", "x", "live"}, 1},
      {{"quorvel", "--scribe", "x"}, 2},
      {{"quorvel", "title", "token"}, 2},
      {{"quorvel", "title", "token", "live"}, 1},
      {{"quorvel", "title", "token", "dump"}, 1},
      {{"quorvel", "title", "token", "list"}, 1},
      {{"quorvel", "title", "token", "mic"}, 1},
      {{"quorvel", "title", "token", "LIVE"}, 2},
      {{"quorvel", "title", "token", "live", "extra"}, 2},
      {{"quorvel", "--SCRIBE"}, 2},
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
