#include "common/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/unicode_text.h"

namespace quorvel {
namespace {

TEST(EnvList, SplitsAtEveryBarAndKeepsPiecesAsTheyAre) {
  const TextList fallback = {"default"};
  struct Case {
    const char* value;
    TextList expected;
  } cases[] = {
      {"one", {"one"}},
      {"a|b", {"a", "b"}},
      {"a||b", {"a", "", "b"}},
      {"|a", {"", "a"}},
      {"a|", {"a", ""}},
      {" a | b ", {" a ", " b "}},
      {"|", {"", ""}},
  };
  for (const auto& c : cases) {
    Environment env{{"TARVO_X", c.value}};
    EXPECT_EQ(envList(env, "TARVO_X", fallback), c.expected) << c.value;
  }
}

TEST(EnvList, EmptyOrAbsentMeansTheDefault) {
  const TextList fallback = {"x", "y"};
  EXPECT_EQ(envList({}, "TARVO_X", fallback), fallback);
  EXPECT_EQ(envList({{"TARVO_X", ""}}, "TARVO_X", fallback), fallback);
  // Names match exactly.
  EXPECT_EQ(envList({{"tarvo_x", "z"}}, "TARVO_X", fallback), fallback);
}

TEST(EnvValue, ReturnsTheValueUnchangedOrTheDefault) {
  EXPECT_EQ(envValue({}, "TARVO_X", "d"), "d");
  EXPECT_EQ(envValue({{"TARVO_X", ""}}, "TARVO_X", "d"), "d");
  EXPECT_EQ(envValue({{"TARVO_X", " v "}}, "TARVO_X", "d"), " v ");
}

TEST(LoadVocabulary, DefaultsAndOverridesByVariable) {
  Vocabulary defaults = loadVocabulary({});
  EXPECT_EQ(defaults.teamsCompactSubrole, "AXSystemDialog");
  EXPECT_EQ(defaults.teamsMicLiveIconClass, "fui-Icon-filled");
  EXPECT_EQ(defaults.webHostHints.size(), 9u);
  EXPECT_EQ(defaults.webHostHints.back(), "MSTeams");
  EXPECT_EQ(defaults.browserAppHints[4], "Safari");
  EXPECT_EQ(defaults.meetMicUnmutedNames[1], "Désactiver le micro");

  Environment env{{"TARVO_CAPTION_LINE_ANCHOR", "line"},
                  {"TARVO_HOST_APP_HINTS", "Firefox|Zen"},
                  {"TARVO_TEAMS_MIC_LIVE_ICON_CLASS", "live"},
                  {"TARVO_SPEAKING_PATTERN", "parle"}};
  Vocabulary v = loadVocabulary(env);
  EXPECT_EQ(v.captionLineAnchor, "line");
  EXPECT_EQ(v.webHostHints, (TextList{"Firefox", "Zen"}));
  EXPECT_EQ(v.teamsMicLiveIconClass, "live");
  EXPECT_EQ(v.speakingMarkers, TextList{"parle"});
  EXPECT_EQ(v.tileNameAnchor, "oZRSLe");
}

TEST(PlatformWebHosts, FirefoxIsWatchedOnLinuxUnlessTheListIsGiven) {
  struct Case {
    const char* platform;
    Environment env;
    bool firefoxAdded;
  } cases[] = {
      {"linux", {}, true},
      {"linux-wayland", {{"TARVO_HOST_APP_HINTS", ""}}, true},  // empty counts as unset
      {"linux", {{"TARVO_HOST_APP_HINTS", "Chromium"}}, false},
      {"sim", {}, false},
  };
  for (const auto& c : cases) {
    Vocabulary v = loadVocabulary(c.env);
    TextList before = v.webHostHints;
    addPlatformWebHosts(v, c.env, c.platform);
    TextList expected = before;
    if (c.firefoxAdded) expected.push_back("Firefox");
    EXPECT_EQ(v.webHostHints, expected) << c.platform;
  }
}

TEST(PlatformWebHosts, TeamsIsLookedForInBrowsersAndWrappersOnLinuxUnlessTheListIsGiven) {
  struct Case {
    const char* platform;
    Environment env;
    TextList teamsApps;
    bool browsers;
  } cases[] = {
      {"linux", {}, {"Microsoft Teams", "MSTeams", "teams-for-linux", "Teams for Linux"}, true},
      {"linux", {{"TARVO_TEAMS_APP_HINTS", ""}}, {"Microsoft Teams", "MSTeams", "teams-for-linux", "Teams for Linux"},
       true},
      // The host's list replaces everything: its applications, no browsers.
      {"linux", {{"TARVO_TEAMS_APP_HINTS", "Chromium"}}, {"Chromium"}, false},
      {"sim", {}, {"Microsoft Teams", "MSTeams"}, false},
  };
  for (const auto& c : cases) {
    Vocabulary v = loadVocabulary(c.env);
    addPlatformWebHosts(v, c.env, c.platform);
    EXPECT_EQ(v.teamsAppHints, c.teamsApps) << c.platform;
    EXPECT_EQ(v.teamsWebHostHints.empty(), !c.browsers) << c.platform;
    if (c.browsers) {
      EXPECT_NE(std::find(v.teamsWebHostHints.begin(), v.teamsWebHostHints.end(), "Firefox"),
                v.teamsWebHostHints.end());
      EXPECT_NE(std::find(v.teamsWebHostHints.begin(), v.teamsWebHostHints.end(), "Chromium"),
                v.teamsWebHostHints.end());
    }
  }
}

TEST(SplitLabels, LowerCasedSelfThenUnknownLabels) {
  auto defaults = splitLabels(loadVocabulary({}));
  EXPECT_EQ(defaults.size(), 13u);
  EXPECT_TRUE(defaults.count(text::nameKey("tú")));
  EXPECT_TRUE(defaults.count(text::nameKey("usuario desconocido")));

  auto overridden = splitLabels(loadVocabulary({{"TARVO_SELF_CAPTION_LABELS", "Moi|TÚ"}}));
  EXPECT_EQ(overridden.size(), 10u);  // two self labels and eight unknown labels
  EXPECT_TRUE(overridden.count("moi"));
  EXPECT_TRUE(overridden.count(text::nameKey("tú")));  // full Unicode lower-casing
  EXPECT_FALSE(overridden.count("you"));
}

}  // namespace
}  // namespace quorvel
