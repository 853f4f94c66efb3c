#include "accessibility/subtree_memo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quorvel {
namespace {

class Numbered : public platform::ElementObject {
 public:
  explicit Numbered(int number) : number_(number) {}
  bool sameElement(const platform::ElementObject& other) const override {
    auto* o = dynamic_cast<const Numbered*>(&other);
    return o && o->number_ == number_;
  }
  std::size_t identityHash() const override { return static_cast<std::size_t>(number_); }

 private:
  int number_;
};

/// A tree whose elements may find something themselves, and a walk over it
/// that reuses what the memo kept, as the caption readers do.
struct Tree {
  struct Node {
    std::vector<int> children;
    std::string finding;                 // what the element itself finds, if anything
    std::optional<std::uint64_t> stamp;  // none: the platform keeps none for it
  };
  std::map<int, Node> nodes;
  SubtreeMemo<std::string> memo;
  int walked = 0;  // elements walked, not replayed

  platform::Element element(int n) const { return platform::Element(std::make_shared<Numbered>(n)); }

  std::size_t walk(int n, int depth, std::vector<std::string>& findings) {
    const Node& node = nodes.at(n);
    if (node.stamp) {
      if (const auto* kept = memo.find(element(n), *node.stamp, depth, false)) {
        memo.replay(*kept, findings, [](const std::string&) {});
        return kept->entered;
      }
    }
    ++walked;
    std::size_t first = findings.size(), entered = 1;
    if (!node.finding.empty()) findings.push_back(node.finding);
    for (int child : node.children) entered += walk(child, depth + 1, findings);
    memo.remember(element(n), node.stamp, depth, false, true, findings, first, entered);
    return entered;
  }
  std::vector<std::string> pass() {
    std::vector<std::string> findings;
    walked = 0;
    walk(0, 0, findings);
    memo.walkEnded();
    return findings;
  }
  /// The element changed: its stamp and those above it move.
  void change(int n, std::string finding) {
    nodes.at(n).finding = std::move(finding);
    for (int at = n; at >= 0;) {
      if (nodes.at(at).stamp) ++*nodes.at(at).stamp;
      int parent = -1;
      for (const auto& [key, node] : nodes) {
        for (int child : node.children) parent = child == at ? key : parent;
      }
      at = parent;
    }
  }
  const SubtreeMemo<std::string>::Findings* kept(int n, int depth) {
    const auto* entry = memo.find(element(n), *nodes.at(n).stamp, depth, false);
    return entry ? entry->findings.get() : nullptr;
  }
};

// 0 ─┬─ 1 ── 2 ── 3 "L1"
//    ├─ 4 "C" ─┬─ 5 "D1"
//    │         ├─ 6
//    │         └─ 7 (no stamp) ─┬─ 8 "G"
//    │                          └─ 10 "K"
//    └─ 9 "R"
Tree sample() {
  Tree t;
  t.nodes[0] = {{1, 4, 9}, "", 1};
  t.nodes[1] = {{2}, "", 1};
  t.nodes[2] = {{3}, "", 1};
  t.nodes[3] = {{}, "L1", 1};
  t.nodes[4] = {{5, 6, 7}, "C", 1};
  t.nodes[5] = {{}, "D1", 1};
  t.nodes[6] = {{}, "", 1};
  t.nodes[7] = {{8, 10}, "", std::nullopt};
  t.nodes[8] = {{}, "G", 1};
  t.nodes[10] = {{}, "K", 1};
  t.nodes[9] = {{}, "R", 1};
  return t;
}

const std::vector<std::string> kAll = {"L1", "C", "D1", "G", "K", "R"};

TEST(SubtreeMemo, ARepeatedPassFindsTheSameInTheSameOrderWithoutWalking) {
  Tree t = sample();
  EXPECT_EQ(t.pass(), kAll);
  EXPECT_EQ(t.walked, 11);
  EXPECT_EQ(t.pass(), kAll);
  EXPECT_EQ(t.walked, 0);  // all of it from the top's entry
}

TEST(SubtreeMemo, AChangeIsWalkedAgainAndTheRestReplayedInPlace) {
  struct Case {
    int changed;
    std::string finding;
    std::vector<std::string> expected;
    int walked;  // the path down to the change, and what no entry stands for (a bare leaf, no stamp)
  };
  const Case cases[] = {
      {3, "L2", {"L2", "C", "D1", "G", "K", "R"}, 4},
      {5, "", {"L1", "C", "G", "K", "R"}, 5},
      {6, "E", {"L1", "C", "D1", "E", "G", "K", "R"}, 4},
      {8, "G2", {"L1", "C", "D1", "G2", "K", "R"}, 5},
      {9, "", {"L1", "C", "D1", "G", "K"}, 2},
      {4, "", {"L1", "D1", "G", "K", "R"}, 4},
  };
  for (const Case& c : cases) {
    Tree t = sample();
    t.pass();
    t.change(c.changed, c.finding);
    EXPECT_EQ(t.pass(), c.expected) << c.changed;
    EXPECT_EQ(t.walked, c.walked) << c.changed;
    EXPECT_EQ(t.pass(), c.expected) << c.changed << ", replayed";
    EXPECT_EQ(t.walked, 0) << c.changed;
  }
}

TEST(SubtreeMemo, ElementsAboveShareWhatTheirOneChildFoundRatherThanCopyIt) {
  Tree t = sample();
  t.pass();
  const auto* label = t.kept(3, 3);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(t.kept(2, 2), label);
  EXPECT_EQ(t.kept(1, 1), label);
  // The top keeps its children's findings as they are: none of them twice.
  const auto* top = t.kept(0, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->own.empty());
  ASSERT_EQ(top->below.size(), 3u);
  EXPECT_EQ(top->below[0].second.get(), label);
  EXPECT_EQ(t.kept(6, 2), nullptr);  // a leaf that found nothing is not kept
}

}  // namespace
}  // namespace quorvel
