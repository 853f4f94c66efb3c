#include "accessibility/walk_budget.h"

#include <gtest/gtest.h>

#include "meeting/collect_texts.h"
#include "meeting/diagnostics.h"
#include "observer/scan_pass.h"
#include "common/tunables.h"
#include "support/observer_harness.h"

namespace quorvel {
namespace {

constexpr const char* kMeeting = R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
  {"id": "meet", "AXTitle": "Meet - abc-defg-hij", "children": [{"id": "top", "AXRole": "AXGroup"}]}]}]})json";

/// Below `top`: a ladder of `levels` elements, each listing the next twice,
/// and the first one listing itself twice: 2^levels paths without a memory.
void buildLadder(sim::Node& top, int levels) {
  std::shared_ptr<sim::Node> previous = top.shared_from_this();
  for (int i = 0; i < levels; ++i) {
    auto node = std::make_shared<sim::Node>();
    node->pid = top.pid;
    node->attributes[platform::Attribute::Role] = platform::AttributeValue(std::string("AXStaticText"));
    std::string text = "t";
    text += std::to_string(i);
    node->attributes[platform::Attribute::Value] = platform::AttributeValue(text);
    previous->children = {node, node};
    previous = node;
  }
  top.children.push_back(top.shared_from_this());
}

TEST(WalkBudget, EveryWalkEntersEachElementOnceWhateverTheShape) {
  testing::ObserverHarness h(kMeeting);
  auto top = testing::nodeNamed(*h.sim, "top");
  buildLadder(*top, 40);
  platform::Element meet = testing::elementNamed(*h.sim, "meet");

  struct Walk {
    const char* name;
    std::function<void()> run;
  } walks[] = {
      {"search", [&] { h.session.search.findByIdentifier(meet, 0, "absent"); }},
      {"texts", [&] {
         std::vector<std::string> texts;
         collectTexts(h.session.access, meet, 0, tunables::MAX_DEPTH, texts);
         EXPECT_EQ(texts.size(), 40u) << "each shared text once";
       }},
      {"meet captions", [&] { h.session.meetCaptions.readCaptions(meet, 0); }},
      {"teams captions", [&] { h.session.teamsCaptions.readTeams(meet, 0, false); }},
      {"dump", [&] { dumpTree(h.session, meet, 0); }},
      {"pass", [&] { scanOnce(h.session); }},
  };
  for (const auto& walk : walks) {
    h.sim->desktop.stats.reset();
    walk.run();
    // 42 elements, a few reads each; without the memory it would be 2^40.
    EXPECT_LT(h.sim->desktop.stats.reads, 42u * 12) << walk.name;
  }
  EXPECT_EQ(testing::linesOfKind(h.lines(), "NODE").size(), 42u);
  top->children.clear();  // the self-reference would outlive the desktop
}

TEST(WalkBudget, AWalkStopsAtItsElementLimit) {
  testing::ObserverHarness h(kMeeting);
  auto top = testing::nodeNamed(*h.sim, "top");
  for (std::size_t i = 0; i < tunables::MAX_WALK_ELEMENTS + 100; ++i) {
    auto node = std::make_shared<sim::Node>();
    node->pid = top->pid;
    top->children.push_back(node);
  }
  h.sim->desktop.stats.reset();
  h.session.search.findByIdentifier(testing::elementNamed(*h.sim, "meet"), 0, "absent");
  // One identifier and one children read per element entered.
  EXPECT_LE(h.sim->desktop.stats.reads, 2 * tunables::MAX_WALK_ELEMENTS + 2);
  EXPECT_GE(h.sim->desktop.stats.reads, 2 * tunables::MAX_WALK_ELEMENTS - 2);
}

TEST(WalkBudget, RemembersElementsNotHandles) {
  testing::ObserverHarness h(kMeeting);
  WalkBudget walk(2);
  platform::Element meet = testing::elementNamed(*h.sim, "meet");
  EXPECT_TRUE(walk.enter(meet));
  EXPECT_FALSE(walk.enter(testing::elementNamed(*h.sim, "meet"))) << "another handle of the same element";
  EXPECT_TRUE(walk.enter(testing::elementNamed(*h.sim, "top")));
  EXPECT_FALSE(walk.enter(h.sim->accessibility.applicationElement(5))) << "the budget is spent";
}

}  // namespace
}  // namespace quorvel
