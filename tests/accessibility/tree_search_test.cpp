#include "accessibility/tree_search.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

using nlohmann::json;

/// A chain of `levels` elements below the window; the last one carries the id.
std::string chainDescription(int levels, const std::string& identifier) {
  json leaf = {{"AXDOMIdentifier", identifier}, {"AXDOMClassList", "target-class"}};
  json node = leaf;
  for (int i = 0; i < levels; ++i) node = json{{"children", json::array({node})}};
  json window = node;
  window["id"] = "window";
  json app = {{"name", "Chromium"}, {"pid", 3}, {"windows", json::array({window})}};
  return json{{"applications", json::array({app})}}.dump();
}

TEST(TreeSearch, FindsDownToMaxDepthAndNoDeeper) {
  for (auto [levels, found] : {std::pair{60, true}, std::pair{61, false}}) {
    auto sim = testing::simFrom(chainDescription(levels, "deep"));
    ElementAccess access(sim->accessibility);
    TreeSearch search(access, 60);
    platform::Element window = testing::elementNamed(*sim, "window");
    EXPECT_EQ(static_cast<bool>(search.findByIdentifier(window, 0, "deep")), found) << levels;
    EXPECT_EQ(search.subtreeHasClass(window, 0, "target"), found) << levels;
  }
}

constexpr const char* kTree = R"({"applications": [{"name": "Chromium", "pid": 3, "windows": [
  {"id": "start", "AXDOMIdentifier": "self", "children": [
    {"id": "A", "children": [{"id": "A1", "children": [{"id": "A11", "AXDOMIdentifier": "x"}]}]},
    {"id": "B", "AXDOMIdentifier": "x"},
    {"id": "C", "AXDOMIdentifier": "Microphone-button"},
    {"id": "D", "AXDOMIdentifier": "microphone-button-2"},
    {"id": "E", "AXDOMClassList": ["fui-Icon", "fui-Icon-filled-small"]}
  ]}]}]})";

struct TreeSearchTest : ::testing::Test {
  std::unique_ptr<sim::SimTestPlatform> sim = testing::simFrom(kTree);
  ElementAccess access{sim->accessibility};
  TreeSearch search{access, 60};
  platform::Element start = testing::elementNamed(*sim, "start");
};

TEST_F(TreeSearchTest, PreOrderFirstMatchWins) {
  EXPECT_TRUE(search.findByIdentifier(start, 0, "x") == testing::elementNamed(*sim, "A11"));
  EXPECT_TRUE(search.findByIdentifier(start, 0, "self") == start) << "the start element is tested";
}

TEST_F(TreeSearchTest, IdentifiersAreWholeAndCaseSensitive) {
  EXPECT_FALSE(search.findByIdentifier(start, 0, "microphone-button"));
  EXPECT_TRUE(search.subtreeHasIdentifier(start, 0, "microphone-button-2"));
}

TEST_F(TreeSearchTest, EmptyIdentifierReadsNothing) {
  sim->desktop.stats.reset();
  EXPECT_FALSE(search.findByIdentifier(start, 0, ""));
  EXPECT_FALSE(search.subtreeHasIdentifier(start, 0, ""));
  EXPECT_EQ(sim->desktop.stats.reads, 0u);
}

TEST_F(TreeSearchTest, ClassTestIsASubstringOfTheJoinedList) {
  EXPECT_TRUE(search.subtreeHasClass(start, 0, "fui-Icon-filled"));
  EXPECT_TRUE(search.subtreeHasClass(start, 0, "Icon fui"));
  EXPECT_FALSE(search.subtreeHasClass(start, 0, "fui-icon-filled"));
}

TEST_F(TreeSearchTest, AMatchStopsTheWalk) {
  sim->desktop.stats.trackPairs = true;
  sim->desktop.stats.reset();
  search.findByIdentifier(start, 0, "x");
  // B, C, D, E are never read.
  for (const char* id : {"B", "C", "D", "E"}) {
    auto node = testing::nodeNamed(*sim, id);
    EXPECT_EQ(sim->desktop.stats.perPair.count({node.get(), platform::Attribute::Identifier}), 0u) << id;
  }
}

}  // namespace
}  // namespace quorvel
