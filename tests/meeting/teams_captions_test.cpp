#include "meeting/teams_captions.h"

#include <gtest/gtest.h>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;

TEST(SpeakerFromNote, CutsTheNameBeforeTheEarliestMarker) {
  const TextList markers = loadVocabulary({}).speakingMarkers;
  struct Case {
    const char* note;
    const char* name;
  } cases[] = {
      {"Ann Lee is speaking", "Ann Lee"},
      {"Ann Lee IS SPEAKING", "Ann Lee"},
      {"  Ann Lee \n is speaking now", "Ann Lee"},
      {"is speaking", ""},
      {"Ann Leeis speaking", ""},
      {"Ann and Bob are speaking, Carl is speaking", "Ann and Bob"},
      {"Élodie est en train de parler", "Élodie"},
      {"nothing here", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(speakerFromNote(c.note, markers), c.name) << c.note;
  EXPECT_EQ(speakerFromNote("Ann is speaking", {"", "is speaking"}), "Ann") << "an empty marker occurs nowhere";
}

TEST(IsNobody, IgnoresLetterCase) {
  const TextList labels = loadVocabulary({}).nobodyLabels;
  EXPECT_TRUE(isNobody("NOBODY", labels));
  EXPECT_TRUE(isNobody("Personne", labels));
  EXPECT_FALSE(isNobody("Nobody else", labels));
  EXPECT_FALSE(isNobody("x", {}));
}

std::string windowJson(const std::string& children) {
  return R"json({"applications": [{"name": "Microsoft Teams", "pid": 30, "windows": [{"id": "w", "children": [)json" +
         children + "]}]}]}";
}

Lines read(const std::string& children, const Environment& env = {}) {
  testing::ObserverHarness h(windowJson(children), env, "", "teams");
  h.session.teamsCaptions.readTeams(testing::elementNamed(*h.sim, "w"), 0, false);
  return h.lines();
}

TEST(TeamsSpeaking, NotesGiveSamples) {
  std::string name59(59, 'n'), name60(60, 'n');
  struct Case {
    std::string children;
    Lines expected;
  } cases[] = {
      {R"({"AXRole": "AXGroup", "AXDescription": "Ann Lee is speaking"})", {"SAMPLE\tAnn Lee\t1"}},
      {R"({"AXRole": "AXGroup", "AXTitle": "Ann Lee IS SPEAKING"})", {"SAMPLE\tAnn Lee\t1"}},
      {R"({"AXRole": "AXGroup", "AXDescription": "is speaking", "children": ["Bob", "is speaking"]})", {"SAMPLE\tBob\t1"}},
      {R"({"AXRole": "AXGroup", "AXDescription": ")" + name59 + R"( is speaking"})", {"SAMPLE\t" + name59 + "\t1"}},
      {R"({"AXRole": "AXGroup", "AXDescription": ")" + name60 + R"( is speaking"})", {}},
      {R"({"AXRole": "AXGroup", "AXDescription": "NoBody is speaking"})", {}},
      {R"({"AXRole": "AXButton", "AXDescription": "Ann is speaking"})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.children), c.expected) << c.children;
}

TEST(TeamsCaptions, EntriesInsideTheRegionGiveOneCaptionEach) {
  std::string region = R"({"AXRole": "AXGroup", "AXDescription": "Live Captions", "children": [
      {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann", "one", "two", "three"]},
      {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Bob"]},
      {"AXDOMClassList": ["x fui-ChatMessageCompact__body"], "children": ["Carl", "outer",
        {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Dana", "inner"]}]}]})";
  EXPECT_EQ(read(region), (Lines{"CAPTION\tAnn\tone two three", "CAPTION\tCarl\touter Dana inner"}));
}

TEST(TeamsCaptions, OutsideTheRegionAnEntryIsWalkedNormally) {
  std::string outside = R"({"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": [
      {"AXRole": "AXGroup", "AXDescription": "Eve is speaking"}]})";
  EXPECT_EQ(read(outside), Lines{"SAMPLE\tEve\t1"});
}

TEST(TeamsCaptions, TheRegionItselfMayBeAnEntry) {
  std::string region = R"({"AXTitle": "Sous-titres en direct", "AXDOMClassList": ["fui-ChatMessageCompact__body"],
      "children": ["Ann", "bonjour"]})";
  EXPECT_EQ(read(region), Lines{"CAPTION\tAnn\tbonjour"});
}

TEST(TeamsCaptions, AnEmptyRegionNameMakesUntitledElementsTheRegion) {
  std::string entry = R"({"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann", "hi"]})";
  EXPECT_EQ(read(entry), Lines{});
  EXPECT_EQ(read(entry, {{"TARVO_CAPTION_REGION_NAMES", "Captions|"}}), Lines{"CAPTION\tAnn\thi"});
}

TEST(TeamsCaptions, NothingBelowMaxDepth) {
  std::string deep = R"({"AXRole": "AXGroup", "AXDescription": "Deep is speaking"})";
  for (int i = 0; i < 60; ++i) deep = R"({"children": [)" + deep + "]}";  // the note sits at depth 61
  EXPECT_EQ(read(deep), Lines{});
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(TeamsWalk, AnUnchangedSubtreeWritesTheSameLinesWithoutReads) {
  testing::ObserverHarness h(windowJson(R"(
      {"id": "note", "AXRole": "AXGroup", "AXDescription": "Ann Lee is speaking"},
      {"AXRole": "AXGroup", "AXDescription": "Live Captions", "children": [
        {"id": "entry", "AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann", "one"]}]})"),
                             {}, "", "teams");
  h.sim->accessibility.stamps = 7;
  auto walk = [&h] {
    h.sim->streams.clearOut();
    h.session.teamsCaptions.readTeams(testing::elementNamed(*h.sim, "w"), 0, false);
    return h.lines();
  };
  EXPECT_EQ(walk(), (Lines{"SAMPLE\tAnn Lee\t1", "CAPTION\tAnn\tone"}));
  h.sim->desktop.stats.reset();
  EXPECT_EQ(walk(), Lines{"SAMPLE\tAnn Lee\t1"}) << "samples repeat, captions do not";
  EXPECT_EQ(h.sim->desktop.stats.reads, 0u);
  h.sim->desktop.find("note")->attributes[platform::Attribute::Description] = platform::AttributeValue(std::string("Bob is speaking"));
  h.sim->desktop.find("entry")->attributes[platform::Attribute::ClassList] = platform::AttributeValue(platform::TextList{"other"});
  h.sim->accessibility.stamps = 8;
  EXPECT_EQ(walk(), Lines{"SAMPLE\tBob\t1"}) << "a new stamp: read again";
}

// Gecko gives inline spans no element: an entry whose speaker and words are
// spans reads as one text, split at a name the speaking notes taught.
TEST(TeamsCaptions, AnEntryReadAsOneTextIsSplitAtASpeakerNamedInANote) {
  testing::ObserverHarness h(windowJson(R"({"id": "note", "AXRole": "AXGroup", "AXDescription": "Nobody is speaking"},
    {"AXDescription": "Live Captions", "children": [
      {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["Ann Leehello there"]},
      {"AXDOMClassList": ["fui-ChatMessageCompact__body"], "children": ["said by someone unknown"]}]})"),
                             {}, "", "teams");
  h.sim->accessibility.stamps = 1;  // nothing below changes: a walk may reuse the last one's findings
  auto walk = [&] {
    h.session.teamsCaptions.readTeams(testing::elementNamed(*h.sim, "w"), 0, false);
    return h.takeLines();
  };
  EXPECT_TRUE(walk().empty()) << "no name known yet: nothing made up";
  testing::nodeNamed(*h.sim, "note")->attributes[platform::Attribute::Description] =
      platform::AttributeValue(std::string("Ann Lee is speaking"));
  // The same stamps: what held an entry no name split was not kept, so the
  // walk reads it again now that a name is known.
  EXPECT_EQ(walk(), (Lines{"SAMPLE\tAnn Lee\t1", "CAPTION\tAnn Lee\thello there"}));
  testing::nodeNamed(*h.sim, "note")->attributes[platform::Attribute::Description] =
      platform::AttributeValue(std::string("Nobody is speaking"));
  h.sim->accessibility.stamps = 3;
  EXPECT_TRUE(walk().empty()) << "the name stays known; the caption was written once";
}

}  // namespace
}  // namespace quorvel
