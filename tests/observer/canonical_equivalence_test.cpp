// Every whole-text comparison of the observer treats canonically equivalent
// spellings as equal: a page or window that spells "é" as "e" + U+0301 is
// recognised by the precomposed configured text, and the other way round.
#include <gtest/gtest.h>

#include <algorithm>

#include "observer/scan_pass.h"
#include "support/observer_harness.h"

namespace quorvel {
namespace {

constexpr const char* kMeetTitle = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
  {"AXTitle": "Re\u0301union", "children": [{"AXRole": "AXButton", "AXDescription": "Turn off microphone"}]}]}]})json";

constexpr const char* kMeetMic = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
  {"AXTitle": "Meet - abc-defg-hij", "children": [{"AXRole": "AXButton", "AXDescription": "Activar micro\u0301fono"}]}]}]})json";

constexpr const char* kMeetMicShortcut = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
  {"AXTitle": "Meet - abc-defg-hij", "children": [
    {"AXRole": "AXButton", "AXDescription": "Activar micro\u0301fono (ctrl + d)"}]}]}]})json";

constexpr const char* kMeetMicPrecomposed = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
  {"AXTitle": "Meet - abc-defg-hij", "children": [{"AXRole": "AXButton", "AXDescription": "Activar micr\u00f3fono"}]}]}]})json";

constexpr const char* kTeamsMic = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"AXTitle": "Weekly", "children": [{"AXDOMIdentifier": "hangup-button"},
    {"AXDOMIdentifier": "microphone-button", "AXDescription": "Re\u0301activer le micro"}]}]}]})json";

constexpr const char* kTeamsRegion = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"AXTitle": "Weekly", "children": [{"AXDOMIdentifier": "hangup-button"},
    {"AXDescription": "Subti\u0301tulos en directo", "children": [
      {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann", "hola"]}]}]}]}]})json";

constexpr const char* kTeamsSubrole = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"AXTitle": "Main", "children": [{"AXDOMIdentifier": "hangup-button"}]},
  {"AXTitle": "Compact", "AXSubrole": "Dia\u0301logo", "children": [{"AXDOMIdentifier": "hangup-button"}]}]}]})json";

constexpr const char* kTeamsAnchor = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"AXTitle": "Weekly", "children": [{"AXDOMIdentifier": "colgar-boto\u0301n"}]}]}]})json";

constexpr const char* kTeamsNobody = R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [
  {"AXTitle": "Weekly", "children": [{"AXDOMIdentifier": "hangup-button"},
    {"AXRole": "AXGroup", "AXDescription": "NINGU\u0301N is speaking"}]}]}]})json";

TEST(CanonicalEquivalence, EveryWholeTextComparisonAcceptsEitherSpelling) {
  struct Case {
    const char* what;
    const char* description;
    Environment env;
    std::string title;
    std::string token;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"window title", kMeetTitle, {}, "R\xC3\xA9union", "no-such-token", {"MUTE\t0"}, {}},
      {"meet mic label", kMeetMic, {}, "Meet - abc-defg-hij", "abc-defg-hij", {"MUTE\t1"}, {}},
      {"meet mic label with shortcut", kMeetMicShortcut, {}, "Meet - abc-defg-hij", "abc-defg-hij", {"MUTE\t1"}, {}},
      {"decomposed configured label", kMeetMicPrecomposed,
       {{"TARVO_MEET_MIC_MUTED_NAMES", "Activar micro\xCC\x81" "fono"}}, "Meet - abc-defg-hij", "abc-defg-hij",
       {"MUTE\t1"}, {}},
      {"teams mic label", kTeamsMic, {}, "", "teams", {"MUTE\t1"}, {"ERR"}},
      {"teams caption region", kTeamsRegion, {}, "", "teams", {"CAPTION\tAnn\thola"}, {}},
      {"teams compact subrole", kTeamsSubrole, {{"TARVO_TEAMS_COMPACT_SUBROLE", "Di\xC3\xA1logo"}}, "", "teams",
       {"INFO\tteams call window\ttitle=Compact subrole=Dia\xCC\x81logo windows=2 candidates=2"}, {}},
      {"dom identifier", kTeamsAnchor, {{"TARVO_CALL_CONTROLS_ANCHOR", "colgar-bot\xC3\xB3n"}}, "", "teams",
       {"MUTE\t?"}, {}},
      {"teams nobody label", kTeamsNobody, {{"TARVO_NOBODY_LABELS", "Ning\xC3\xBAn"}}, "", "teams", {},
       {"SAMPLE"}},
  };
  for (const auto& c : cases) {
    testing::ObserverHarness h(c.description, c.env, c.title, c.token);
    scanOnce(h.session);
    auto lines = h.lines();
    auto has = [&](const std::string& wanted) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(wanted, 0) == 0; });
    };
    for (const auto& line : c.present) EXPECT_TRUE(has(line)) << c.what << ": missing " << line;
    for (const auto& kind : c.absent) EXPECT_FALSE(has(kind)) << c.what << ": unexpected " << kind;
  }
}

}  // namespace
}  // namespace quorvel
