#include "recorder/tree_snapshot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorvel::recorder {
namespace {

using nlohmann::json;

/// A snapshot from a compact text: "id:attr=value,...>child child;..."
/// is too clever; trees are built from {id, value, children} rows instead.
struct Row {
  std::string id;
  std::string value;  // AXValue; empty for none
  std::vector<std::string> children;
};

TreeSnapshot tree(const std::vector<Row>& rows) {
  TreeSnapshot snapshot;
  snapshot.root = rows.front().id;
  for (const Row& row : rows) {
    NodeRecord& node = snapshot.nodes[row.id];
    if (!row.value.empty()) node.attributes["AXValue"] = row.value;
    node.children = row.children;
  }
  return snapshot;
}

struct Applied {
  std::vector<json> steps;
  std::map<std::string, std::string> renamed;
  TreeSnapshot after;
};

Applied diff(const TreeSnapshot& before, TreeSnapshot after) {
  int next = 100;
  Changes changes = changesBetween(before, after, 1.5, [&] { return "n" + std::to_string(next++); });
  return {changes.steps, changes.renamed, after};
}

std::vector<std::string> kinds(const std::vector<json>& steps) {
  std::vector<std::string> out;
  for (const json& step : steps) {
    for (const char* kind : {"set", "unset", "add", "remove"}) {
      if (step.contains(kind)) out.push_back(std::string(kind) + " " + step[kind].get<std::string>());
    }
  }
  return out;
}

TEST(TreeSnapshotDiff, StepsTurnOneTreeIntoTheOther) {
  struct Case {
    const char* name;
    std::vector<Row> before, after;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {{"w", "", {"a"}}, {"a", "x", {}}}, {{"w", "", {"a"}}, {"a", "x", {}}}, {}},
      {"a value changed", {{"w", "", {"a"}}, {"a", "x", {}}}, {{"w", "", {"a"}}, {"a", "y", {}}}, {"set a"}},
      {"a value went", {{"w", "", {"a"}}, {"a", "x", {}}}, {{"w", "", {"a"}}, {"a", "", {}}}, {"unset a"}},
      {"a child came", {{"w", "", {"a"}}, {"a", "x", {}}}, {{"w", "", {"a", "b"}}, {"a", "x", {}}, {"b", "y", {}}},
       {"add w"}},
      {"a child went with what it held",
       {{"w", "", {"a", "b"}}, {"a", "x", {}}, {"b", "", {"c"}}, {"c", "z", {}}},
       {{"w", "", {"a"}}, {"a", "x", {}}},
       {"remove b"}},
      {"below a new child nothing is diffed", {{"w", "", {}}}, {{"w", "", {"b"}}, {"b", "", {"c"}}, {"c", "z", {}}},
       {"add w"}},
  };
  for (const Case& c : cases) {
    Applied applied = diff(tree(c.before), tree(c.after));
    EXPECT_EQ(kinds(applied.steps), c.steps) << c.name;
    EXPECT_TRUE(applied.renamed.empty()) << c.name;
  }
}

TEST(TreeSnapshotDiff, AChildIsAddedAtItsPlaceWithItsWholeSubtreeAndANotification) {
  Applied applied = diff(tree({{"w", "", {"a", "c"}}, {"a", "", {}}, {"c", "", {}}}),
                         tree({{"w", "", {"a", "b", "c"}}, {"a", "", {}}, {"b", "", {"d"}}, {"c", "", {}}, {"d", "hi", {}}}));
  ASSERT_EQ(applied.steps.size(), 1u);
  const json& step = applied.steps[0];
  EXPECT_EQ(step["index"], 1);
  EXPECT_EQ(step["at"], 1.5);
  EXPECT_EQ(step["notify"], "AXLiveRegionChanged");
  EXPECT_EQ(step["element"], json::parse(R"({"id":"b","children":[{"id":"d","AXValue":"hi"}]})"));
}

TEST(TreeSnapshotDiff, AValueChangeIsAnnouncedAsTheApplicationWould) {
  Applied applied = diff(tree({{"w", "", {"a"}}, {"a", "x", {}}}), tree({{"w", "", {"a"}}, {"a", "y", {}}}));
  ASSERT_EQ(applied.steps.size(), 1u);
  EXPECT_EQ(applied.steps[0]["notify"], "AXValueChanged");
  EXPECT_EQ(applied.steps[0]["attributes"], json::parse(R"({"AXValue":"y"})"));
}

// A description defines an id once: what moves is removed and added anew under
// new ids, and the snapshot takes those ids for the next comparison.
TEST(TreeSnapshotDiff, MovedElementsAreAddedAnewUnderNewIds) {
  struct Case {
    const char* name;
    std::vector<Row> before, after;
    std::vector<std::string> steps;
    std::set<std::string> renamed;
  };
  const std::vector<Case> cases = {
      {"two children swapped",
       {{"w", "", {"a", "b"}}, {"a", "", {}}, {"b", "", {}}},
       {{"w", "", {"b", "a"}}, {"a", "", {}}, {"b", "", {}}},
       {"remove a", "remove b", "add w", "add w"},
       {"a", "b"}},
      {"a subtree moved to another parent",
       {{"w", "", {"p", "q"}}, {"p", "", {"m"}}, {"q", "", {}}, {"m", "", {"k"}}, {"k", "x", {}}},
       {{"w", "", {"p", "q"}}, {"p", "", {}}, {"q", "", {"m"}}, {"m", "", {"k"}}, {"k", "x", {}}},
       {"remove m", "add q"},
       {"m", "k"}},
  };
  for (const Case& c : cases) {
    Applied applied = diff(tree(c.before), tree(c.after));
    std::vector<std::string> got = kinds(applied.steps);
    std::multiset<std::string> gotSet(got.begin(), got.end()), wantSet(c.steps.begin(), c.steps.end());
    EXPECT_EQ(gotSet, wantSet) << c.name;
    std::set<std::string> renamed;
    for (const auto& [old, fresh] : applied.renamed) {
      renamed.insert(old);
      EXPECT_TRUE(applied.after.nodes.count(fresh)) << c.name << ": " << fresh;
      EXPECT_FALSE(applied.after.nodes.count(old)) << c.name << ": " << old;
    }
    EXPECT_EQ(renamed, c.renamed) << c.name;
    // No step adds an id the earlier tree had.
    for (const json& step : applied.steps) {
      if (!step.contains("add")) continue;
      std::vector<json> stack{step["element"]};
      while (!stack.empty()) {
        json element = stack.back();
        stack.pop_back();
        EXPECT_FALSE(tree(c.before).nodes.count(element["id"].get<std::string>())) << c.name;
        for (const json& child : element.value("children", json::array())) stack.push_back(child);
      }
    }
  }
}

TEST(TreeSnapshotDescribe, ATreeDeeperThanAnyReadIsDescribedWhole) {
  TreeSnapshot snapshot;
  snapshot.root = "n0";
  const int depth = 3000;  // readings stop at 80 levels, descriptions at 200
  auto id = [](int i) { return std::string("n").append(std::to_string(i)); };
  for (int i = 0; i < depth; ++i) snapshot.nodes[id(i)].children = {id(i + 1)};
  snapshot.nodes[id(depth)].attributes["AXValue"] = "leaf";
  json described = snapshot.describe("n0");
  const json* node = &described;
  int levels = 0;
  while (node->contains("children")) {
    node = &(*node)["children"][0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ((*node)["AXValue"], "leaf");
}

}  // namespace
}  // namespace quorvel::recorder
