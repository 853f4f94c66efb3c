#include "meeting/meet_window.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

using testing::elementNamed;

struct WindowSearch {
  explicit WindowSearch(std::string_view description, MeetingIdentity id = {"Meet - abc-defg-hij", "abc-defg-hij"},
                        const Environment& env = {})
      : sim(testing::simFrom(description)),
        vocabulary(loadVocabulary(env)),
        identity(std::move(id)),
        finder(access, sim->workspace, vocabulary, identity, enhanced, observed) {}

  platform::Element fallback(const platform::Element& excluded) {
    return findCaptionFallbackWindow(access, sim->workspace, vocabulary, identity.fallbackToken, excluded);
  }

  std::unique_ptr<sim::SimTestPlatform> sim;
  Vocabulary vocabulary;
  MeetingIdentity identity;
  ElementAccess access{sim->accessibility};
  EnhancedAccessibility enhanced{access};
  ObservedApplication observed;
  MeetWindowFinder finder;
};

constexpr const char* kChrome = R"({"applications": [
  {"id": "finder", "name": "Finder", "pid": 2, "windows": [{"id": "f1", "AXRole": "AXWindow", "AXTitle": "Meet - abc-defg-hij"}]},
  {"id": "chrome", "name": "Google Chrome", "pid": 5, "windows": [
    {"id": "inbox", "AXRole": "AXWindow", "AXTitle": "Inbox"},
    {"id": "meet", "AXRole": "AXWindow", "AXTitle": "Meet - abc-defg-hij"},
    {"id": "captions", "AXRole": "AXWindow", "AXTitle": "abc-defg-hij captions"}
  ]}]})";

TEST(MeetWindow, FoundByExactTitleAmongWebHostsAndCached) {
  WindowSearch s(kChrome);
  platform::Element found = s.finder.findTargetWindow();
  EXPECT_TRUE(found == elementNamed(*s.sim, "meet"));
  EXPECT_EQ(s.observed.observedPid, 5);
  EXPECT_TRUE(s.observed.observedApp == s.sim->accessibility.applicationElement(5));

  // Cached: one read of the role, even after the title changed.
  testing::nodeNamed(*s.sim, "meet")->attributes[platform::Attribute::Title] = platform::AttributeValue(std::string("Other tab"));
  s.sim->desktop.stats.reset();
  EXPECT_TRUE(s.finder.findTargetWindow() == found);
  EXPECT_EQ(s.sim->desktop.stats.reads, 1u);

  // Closed: searched again; the fallback title still holds the token.
  s.sim->desktop.remove(testing::nodeNamed(*s.sim, "meet"));
  EXPECT_TRUE(s.finder.findTargetWindow() == elementNamed(*s.sim, "captions"));
}

TEST(MeetWindow, FoundByTokenInTitleOrAddress) {
  WindowSearch byAddress(R"({"applications": [{"name": "Chromium", "pid": 5, "windows": [
    {"id": "w1", "AXTitle": "Meeting", "AXDocument": {"url": "https://meet.google.com/zzz"}},
    {"id": "w2", "AXTitle": "Meeting", "AXDocument": {"url": "https://meet.google.com/abc-defg-hij"}}]}]})",
                         {"nothing", "abc-defg-hij"});
  EXPECT_TRUE(byAddress.finder.findTargetWindow() == elementNamed(*byAddress.sim, "w2"));

  WindowSearch byTitle(R"({"applications": [{"name": "Chromium", "pid": 5, "windows": [
    {"id": "w1", "AXTitle": "x abc-defg-hij x"}]}]})",
                       {"nothing", "abc-defg-hij"});
  EXPECT_TRUE(byTitle.finder.findTargetWindow() == elementNamed(*byTitle.sim, "w1"));
}

TEST(MeetWindow, FirstApplicationAndFirstWindowWin) {
  WindowSearch s(R"({"applications": [
    {"name": "Brave Browser", "pid": 8, "windows": [{"id": "b1", "AXTitle": "Meet - abc-defg-hij"}, {"id": "b2", "AXTitle": "Meet - abc-defg-hij"}]},
    {"name": "Google Chrome", "pid": 9, "windows": [{"id": "c1", "AXTitle": "Meet - abc-defg-hij"}]}]})");
  EXPECT_TRUE(s.finder.findTargetWindow() == elementNamed(*s.sim, "b1"));
  EXPECT_EQ(s.observed.observedPid, 8);
}

TEST(MeetWindow, HintsAreCaseSensitiveSubstrings) {
  WindowSearch s(R"({"applications": [
    {"name": "google chrome", "pid": 8, "windows": [{"AXTitle": "Meet - abc-defg-hij"}]},
    {"name": null, "pid": 10, "windows": [{"AXTitle": "Meet - abc-defg-hij"}]},
    {"name": "Google Chrome Beta", "pid": 9, "windows": [{"id": "beta", "AXTitle": "Meet - abc-defg-hij"}]}]})");
  EXPECT_TRUE(s.finder.findTargetWindow() == elementNamed(*s.sim, "beta"));
  EXPECT_EQ(s.enhanced.prior().count(8), 0u);
}

TEST(MeetWindow, EveryMatchingApplicationIsSwitchedOnEvenWithoutReadableWindows) {
  WindowSearch s(R"({"applications": [
    {"name": "Microsoft Teams", "pid": 4, "attributes": {"AXWindows": {"fail": true}}},
    {"name": "Chromium", "pid": 5, "windows": [{"AXTitle": "unrelated"}]}]})");
  EXPECT_FALSE(s.finder.findTargetWindow());
  EXPECT_EQ(s.enhanced.prior().size(), 2u);
  EXPECT_EQ(s.observed.observedPid, 0);
}

TEST(MeetWindow, EmptyTitleMatchesUnreadableTitlesAndEmptyTokenMatchesNothing) {
  WindowSearch emptyTitle(R"({"applications": [{"name": "Chromium", "pid": 5, "windows": [{"id": "untitled"}]}]})",
                          {"", "tok"});
  EXPECT_TRUE(emptyTitle.finder.findTargetWindow() == elementNamed(*emptyTitle.sim, "untitled"));

  WindowSearch emptyToken(R"({"applications": [{"name": "Chromium", "pid": 5, "windows": [{"AXTitle": "Inbox", "AXDocument": "x"}]}]})",
                          {"Meet", ""});
  EXPECT_FALSE(emptyToken.finder.findTargetWindow());
}

TEST(CaptionFallbackWindow, ASecondWindowWhoseTitleCarriesTheToken) {
  WindowSearch s(kChrome);
  platform::Element meet = elementNamed(*s.sim, "meet");
  EXPECT_TRUE(s.fallback(meet) == elementNamed(*s.sim, "captions"));
  EXPECT_TRUE(s.fallback({}) == elementNamed(*s.sim, "meet")) << "nothing excluded: the first";
  s.sim->desktop.remove(testing::nodeNamed(*s.sim, "captions"));
  EXPECT_FALSE(s.fallback(meet)) << "only the meeting window carries the token";
}

TEST(CaptionFallbackWindow, TitlesOnlyAndNothingForAnEmptyToken) {
  WindowSearch s(R"({"applications": [{"name": "Chromium", "pid": 5, "windows": [
    {"AXTitle": "Captions", "AXDocument": "https://x/abc-defg-hij"}]}]})");
  EXPECT_FALSE(s.fallback({}));

  WindowSearch empty(kChrome, {"Meet - abc-defg-hij", ""});
  empty.sim->desktop.stats.reset();
  EXPECT_FALSE(empty.fallback({}));
  EXPECT_EQ(empty.sim->desktop.stats.reads, 0u);
}

}  // namespace
}  // namespace quorvel
