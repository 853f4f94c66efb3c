#include "meeting/meet_captions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

/// A Meet window holding the given elements.
std::string windowWith(const json& children) {
  json window = {{"id", "window"}, {"AXRole", "AXWindow"}, {"children", children}};
  json app = {{"name", "Google Chrome"}, {"pid", 5}, {"windows", json::array({window})}};
  return json{{"applications", json::array({app})}}.dump();
}

json block(const std::vector<std::string>& texts) {
  return {{"AXDOMClassList", json::array({"iOzk7", "vNKgIf"})}, {"children", texts}};
}

struct Reader {
  explicit Reader(const std::string& description, const Environment& env = {})
      : sim(testing::simFrom(description)), vocabulary(loadVocabulary(env)) {}
  Lines read() {
    sim->streams.clearOut();
    reader.readCaptions(testing::elementNamed(*sim, "window"), 0);
    return sim->streams.outLines();
  }

  std::unique_ptr<sim::SimTestPlatform> sim;
  Vocabulary vocabulary;
  ElementAccess access{sim->accessibility};
  LineOutput output{sim->streams};
  CaptionMemory captions{output, 800};
  MeetMicTracker mic{access, vocabulary, output};
  MeetCaptionReader reader{access, vocabulary, output, captions, mic};
};

TEST(MeetCaptionTurns, SplitAtKnownNamesAndLabels) {
  struct Case {
    std::vector<std::string> texts;
    std::vector<std::string> known;
    Lines expected;
  } cases[] = {
      {{"Alice", "Hello", "Bob", "Hi there"}, {"bob"}, {"CAPTION\tAlice\tHello", "CAPTION\tBob\tHi there"}},
      {{"Alice", "Bob", "Hi"}, {"bob"}, {"CAPTION\tBob\tHi"}},
      {{"Alice", "how", "are you"}, {}, {"CAPTION\tAlice\thow are you"}},
      {{"Alice"}, {}, {}},
      {{"Alice", "You", "see"}, {}, {"CAPTION\tYou\tsee"}},
      {{"Alice", "hi", "ALICE", "again"}, {}, {"CAPTION\tAlice\thi", "CAPTION\tALICE\tagain"}},
      {{"Ann", "ok", "Usuario desconocido", "hola"}, {}, {"CAPTION\tAnn\tok", "CAPTION\tUsuario desconocido\thola"}},
      {{"Élodie", "oui", "ÉLODIE", "non"}, {}, {"CAPTION\tÉlodie\toui", "CAPTION\tÉLODIE\tnon"}},
      {{"Alice", "hi", "", "there"}, {}, {"CAPTION\tAlice\thi there"}},
  };
  for (const auto& c : cases) {
    Reader r(windowWith(json::array({block(c.texts)})));
    for (const auto& name : c.known) r.reader.rememberSpeakerName(name);
    EXPECT_EQ(r.read(), c.expected) << ::testing::PrintToString(c.texts);
  }
}

TEST(MeetCaptionTurns, ASingleTextTeachesNothing) {
  Reader r(windowWith(json::array({block({"Alice"}), block({"Bob", "hello", "Alice", "hi"})})));
  EXPECT_EQ(r.read(), (Lines{"CAPTION\tBob\thello Alice hi"}));
}

TEST(MeetCaptionTurns, OneTextOfNamesAndWordsGluedTogetherIsSplitAtTheTilesNames) {
  // Firefox: the inline name and text spans of a block reach the tree as one text.
  json tiles = json::parse(R"json([
    {"AXDOMClassList": ["oZRSLe"], "children": ["Alice Martin"]},
    {"AXDOMClassList": ["oZRSLe"], "children": ["Bob Chen"]}])json");
  struct Case {
    std::vector<std::string> texts;
    Lines expected;
  } cases[] = {
      {{"Alice MartinGood morning everyoneBob ChenHi Alice, let us start"},
       {"CAPTION\tAlice Martin\tGood morning everyone", "CAPTION\tBob Chen\tHi Alice, let us start"}},
      {{"Alice MartinGood"}, {"CAPTION\tAlice Martin\tGood"}},
      {{"Alice Martin"}, {}},                              // the name alone: nothing yet
      {{"Alice Martin says hello"}, {}},                   // not glued: one text, read as a block of one text is
      {{"Carol DiazHello"}, {}},                           // short and no known name: nothing
  };
  for (const auto& c : cases) {
    json children = tiles;
    children.push_back(block(c.texts));
    Reader r(windowWith(children));
    EXPECT_EQ(r.read(), c.expected) << c.texts.front();
  }
}

TEST(MeetCaptionTurns, ALongTextNoKnownNameBeginsIsSaidOnce) {
  Reader r(windowWith(json::array({block({"Carol DiazGood morning everyone, this is a long caption line of the meeting"})})));
  Lines info = {"INFO\tcaption block not split\tno known speaker name begins its one text"};
  EXPECT_EQ(r.read(), info);
  EXPECT_EQ(r.read(), Lines{}) << "once";
}

TEST(MeetCaptionTurns, NamesLearnedFromEarlierBlocksSplitLaterOnes) {
  Reader r(windowWith(json::array({block({"Carol", "first"}), block({"Dan", "yes", "carol", "no"})})));
  EXPECT_EQ(r.read(), (Lines{"CAPTION\tCarol\tfirst", "CAPTION\tDan\tyes", "CAPTION\tcarol\tno"}));
}

TEST(MeetCaptionTurns, NamesLongerThan60CharactersNeverSplit) {
  std::string longName(61, 'x');
  Reader r(windowWith(json::array({block({longName, "a"}), block({"Eve", "b", longName, "c"})})));
  r.reader.rememberSpeakerName(longName);
  EXPECT_EQ(r.reader.knownNameCount(), 0u);
  EXPECT_EQ(r.read(), (Lines{"CAPTION\t" + longName + "\ta", "CAPTION\tEve\tb " + longName + " c"}));
}

TEST(MeetCaptionTurns, At200NamesNothingMoreIsLearned) {
  Reader r(windowWith(json::array({block({"Newcomer", "hi"}), block({"Zed", "a", "newcomer", "b"})})));
  for (int i = 0; i < 200; ++i) r.reader.rememberSpeakerName("person " + std::to_string(i));
  EXPECT_EQ(r.read(), (Lines{"CAPTION\tNewcomer\thi", "CAPTION\tZed\ta newcomer b"}));
  EXPECT_EQ(r.reader.knownNameCount(), 200u);
}

TEST(MeetSpeaking, TileLabelsInsideSpeakingMarksGiveSamplesEveryWalk) {
  json tiles = json::parse(R"json([
    {"AXDOMClassList": ["tile", "kssMZb"], "children": [
      {"children": [{"AXDOMClassList": ["oZRSLe"], "children": ["Grace", "(Host)"]}]}]},
    {"AXDOMClassList": ["tile"], "children": [{"AXDOMClassList": ["oZRSLe"], "children": ["Heidi"]}]}
  ])json");
  tiles.push_back(block({"Zoe", "x", "heidi", "y"}));
  Reader r(windowWith(tiles));
  Lines expected = {"SAMPLE\tGrace\t1", "CAPTION\tZoe\tx", "CAPTION\theidi\ty"};
  EXPECT_EQ(r.read(), expected);
  EXPECT_EQ(r.read(), Lines{"SAMPLE\tGrace\t1"}) << "samples repeat, captions do not";
}

TEST(MeetSpeaking, TheLabelsOfWhoeverSpeaksOrWasJustHeardAreKeptFresh) {
  json tiles = json::parse(R"json([
    {"AXDOMClassList": ["tile", "kssMZb"], "children": [{"id": "grace", "AXDOMClassList": ["oZRSLe"], "children": ["Grace"]}]},
    {"AXDOMClassList": ["tile"], "children": [{"id": "heidi", "AXDOMClassList": ["oZRSLe"], "children": ["Heidi"]}]},
    {"AXDOMClassList": ["tile"], "children": [{"id": "ivan", "AXDOMClassList": ["oZRSLe"], "children": ["Ivan"]}]},
    {"AXDOMClassList": ["people"], "children": [{"id": "heidi-entry", "AXDOMClassList": ["oZRSLe"], "children": ["HEIDI"]}]}
  ])json");
  tiles.push_back(block({"Heidi", "hello"}));
  Reader r(windowWith(tiles));
  auto named = [&r](std::initializer_list<const char*> ids) {
    std::vector<Element> elements;
    for (const char* id : ids) elements.push_back(testing::elementNamed(*r.sim, id));
    return elements;
  };
  r.read();
  EXPECT_EQ(r.sim->accessibility.keptFresh, named({"grace", "heidi", "heidi-entry"}))
      << "the marked label, and every label of the speaker just heard";
  r.sim->accessibility.keptFresh.clear();
  r.read();
  EXPECT_EQ(r.sim->accessibility.keptFresh, named({"grace"})) << "nothing new heard: only the marked one";
}

TEST(MeetCaptionWalk, AnUnchangedSubtreeIsReusedWithTheSameLinesAndNoReads) {
  json tiles = json::parse(R"json([
    {"id": "grace-tile", "AXDOMClassList": ["tile", "kssMZb"], "children": [
      {"AXRole": "AXButton", "AXDescription": "Turn off microphone"},
      {"children": [{"id": "grace-label", "AXDOMClassList": ["oZRSLe"], "children": ["Grace"]}]}]},
    {"id": "heidi-tile", "AXDOMClassList": ["tile"], "children": [
      {"id": "heidi-label", "AXDOMClassList": ["oZRSLe"], "children": ["Heidi"]}]}
  ])json");
  tiles.push_back(block({"Zoe", "x", "heidi", "y"}));
  Reader r(windowWith(tiles));
  r.sim->accessibility.stamps = 1;
  auto walk = [&r] {
    r.mic.beginPass();
    Lines lines = r.read();
    r.mic.endPass();
    return lines;
  };
  Lines first = walk();
  EXPECT_EQ(first, (Lines{"SAMPLE\tGrace\t1", "CAPTION\tZoe\tx", "CAPTION\theidi\ty"}));
  EXPECT_EQ(r.mic.state(), std::optional<bool>(false));
  r.sim->desktop.stats.trackPairs = true;
  for (int pass = 0; pass < 3; ++pass) {
    r.sim->desktop.stats.reset();
    EXPECT_EQ(walk(), Lines{"SAMPLE\tGrace\t1"});
    EXPECT_EQ(r.mic.state(), std::optional<bool>(false));
    for (const char* id : {"window", "grace-tile", "grace-label", "heidi-tile", "heidi-label"}) {
      const sim::Node* node = r.sim->desktop.find(id).get();
      for (const auto& [pair, count] : r.sim->desktop.stats.perPair) {
        EXPECT_NE(pair.first, node) << id << " read again (" << platform::nameOf(pair.second) << "): only the block's texts are";
      }
    }
  }
  // The mark moves; the platform says so with a new stamp.
  r.sim->desktop.find("heidi-tile")->attributes[platform::Attribute::ClassList] =
      platform::AttributeValue(platform::TextList{"tile", "kssMZb"});
  r.sim->accessibility.stamps = 2;
  EXPECT_EQ(walk(), (Lines{"SAMPLE\tGrace\t1", "SAMPLE\tHeidi\t1"}));
  EXPECT_EQ(r.reader.knownNameCount(), 3u) << "grace, heidi, zoe: learned once each";
}

TEST(MeetSpeaking, ABlockAnchorWinsOverATileAnchor) {
  Reader r(windowWith(json::parse(R"([{"AXDOMClassList": ["vNKgIf", "oZRSLe", "kssMZb"], "children": ["Ivan", "talks"]}])")));
  EXPECT_EQ(r.read(), Lines{"CAPTION\tIvan\ttalks"});
}

TEST(MeetSpeaking, OverriddenAnchorsAreUsed) {
  Reader r(windowWith(json::parse(R"([{"AXDOMClassList": ["my-line"], "children": ["Judy", "hey"]}])")),
           {{"TARVO_CAPTION_LINE_ANCHOR", "my-line"}});
  EXPECT_EQ(r.read(), Lines{"CAPTION\tJudy\they"});
}

TEST(MeetCaptionWalk, StopsBelowMaxDepth) {
  json deep = block({"Kim", "deep"});
  for (int i = 0; i < 60; ++i) deep = json{{"children", {deep}}};  // the block sits at depth 61
  Reader r(windowWith(json::array({deep})));
  EXPECT_TRUE(r.read().empty());
}

}  // namespace
}  // namespace quorvel
