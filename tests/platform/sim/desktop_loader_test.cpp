#include "platform/sim/desktop_loader.h"

#include <gtest/gtest.h>

#include "accessibility/element_access.h"
#include "support/sim_fixture.h"

namespace quorvel::sim {
namespace {

TEST(DesktopLoader, ValueFormsBecomeTheirKinds) {
  auto sim = testing::simFrom(R"json({"applications": [{"name": "A", "pid": 1, "windows": [{"id": "e",
    "text": "t", "flag": false, "number": 2.5, "address": {"url": "https://x/"},
    "point": {"point": [1, 2]}, "size": {"size": [3, 4]}, "texts": ["a", "b"], "mixed": ["a", 1],
    "ref": {"element": "e"}, "refs": {"elements": ["e", "e"]}, "failing": {"fail": true},
    "slow": {"timeout": true}, "odd": {"other": 42}, "missing": null,
    "children": ["shorthand"]}]}]})json");
  platform::Element e = testing::elementNamed(*sim, "e");
  auto read = [&](const char* name) { return sim->accessibility.copyAttributeValue(e, name); };
  EXPECT_EQ(std::get<std::string>(*read("text")), "t");
  EXPECT_EQ(std::get<bool>(*read("flag")), false);
  EXPECT_EQ(std::get<double>(*read("number")), 2.5);
  EXPECT_EQ(std::get<platform::Address>(*read("address")).absoluteString, "https://x/");
  EXPECT_EQ(std::get<platform::Point>(*read("point")).y, 2);
  EXPECT_EQ(std::get<platform::Size>(*read("size")).width, 3);
  EXPECT_EQ(std::get<platform::TextList>(*read("texts")), (platform::TextList{"a", "b"}));
  EXPECT_TRUE(std::holds_alternative<platform::OtherValue>(*read("mixed")));
  EXPECT_TRUE(std::get<platform::Element>(*read("ref")) == e);
  EXPECT_EQ(std::get<platform::ElementList>(*read("refs")).size(), 2u);
  EXPECT_FALSE(read("failing"));
  EXPECT_FALSE(read("missing"));
  EXPECT_TRUE(std::holds_alternative<platform::OtherValue>(*read("odd")));

  double before = sim->runLoop.now();
  EXPECT_FALSE(read("slow"));
  EXPECT_DOUBLE_EQ(sim->runLoop.now() - before, 1.0) << "a timeout costs the messaging timeout";

  ElementAccess access(sim->accessibility);
  auto children = access.axChildren(e);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(access.axRoleId(children[0]), "AXStaticText");
  EXPECT_EQ(access.axText(children[0]), "shorthand");
}

TEST(DesktopLoader, MistakesAreNamedByTheirPlace) {
  struct Case {
    const char* description;
    const char* error;
  } cases[] = {
      {R"({"applications": [{"name": "A"}]})", "applications[0]: an application needs a \"pid\""},
      {R"({"applications": [{"pid": 1, "windows": [{"AXPosition": {"point": [1]}}]}]})",
       "applications[0].windows[0].AXPosition.point: expected two numbers"},
      {R"({"applications": [{"pid": 1, "windows": [{"x": {"colour": 1}}]}]})",
       "applications[0].windows[0].x: unknown value form \"colour\""},
      {R"({"applications": [{"pid": 1, "windows": [{"id": "a"}, {"id": "a"}]}]})", "is used twice"},
      {R"({"timeline": [{"at": 1, "set": "nowhere", "attributes": {}}]})",
       "timeline[0]: no element or application has the id \"nowhere\""},
      {R"({"timeline": [{"set": "x"}]})", "timeline[0]: a step needs \"at\""},
      {R"({"timeline": [{"at": 1, "remove": "a", "quit": "b"}]})", "timeline[0]: a step does exactly one of"},
      {R"({"timeline": [{"at": 1, "endParent": true, "colour": 1}]})", "timeline[0].colour: unknown step field"},
      {R"({"applicatons": []})", "applicatons: unknown field"},
      {R"({"applications": [}")", "parse error"},
  };
  for (const auto& c : cases) {
    LoadResult result = loadWorld(c.description);
    EXPECT_FALSE(result.world) << c.description;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

constexpr const char* kTimeline = R"json({
  "applications": [{"id": "chrome", "name": "Chromium", "pid": 5, "windows": [
    {"id": "w", "AXTitle": "one", "children": [{"id": "gone-soon"}]}]}],
  "timeline": [
    {"at": 1, "set": "w", "attributes": {"AXTitle": "two"}, "notify": "AXValueChanged"},
    {"at": 2, "add": "w", "element": {"id": "new", "AXValue": "n"}, "index": 0},
    {"at": 3, "remove": "gone-soon"},
    {"at": 4, "launch": {"id": "teams", "name": "Microsoft Teams", "pid": 9, "windows": []}},
    {"at": 5, "frontmost": "teams"},
    {"at": 6, "unset": "w", "attributes": ["AXTitle"]},
    {"at": 7, "notify": "AXLiveRegionChanged", "on": "new"},
    {"at": 8, "quit": "chrome"},
    {"at": 9, "endParent": true}
  ]})json";

TEST(Timeline, StepsChangeTheDesktopAtTheirTimes) {
  auto sim = testing::simFrom(kTimeline);
  std::vector<std::string> seen;
  auto observer = sim->accessibility.createObserver(5, [&](const platform::Element&, std::string_view name) {
    seen.emplace_back(name);
  });
  observer->addNotification(sim->accessibility.applicationElement(5), "AXValueChanged");
  observer->addNotification(sim->accessibility.applicationElement(5), "AXLiveRegionChanged");
  observer->attachToMainRunLoop();
  sim->startTimeline();
  ElementAccess access(sim->accessibility);
  platform::Element w = testing::elementNamed(*sim, "w");
  platform::Element doomed = testing::elementNamed(*sim, "gone-soon");

  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axStr(w, "AXTitle"), "two");
  EXPECT_EQ(seen, std::vector<std::string>{"AXValueChanged"});
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axText(access.axChildren(w).front()), "n");
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axChildren(w).size(), 1u);
  EXPECT_EQ(access.axRoleId(doomed), "");
  sim->runLoop.runFor(2);
  EXPECT_EQ(sim->workspace.frontmostApplication()->processIdentifier, 9);
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axStr(w, "AXTitle"), "");
  sim->runLoop.runFor(1);
  EXPECT_EQ(seen.back(), "AXLiveRegionChanged");
  sim->runLoop.runFor(1);
  EXPECT_EQ(sim->workspace.runningApplications().size(), 1u);
  EXPECT_FALSE(access.axChildren(w).size()) << "the windows of a quit application are stale";
  platform::Pid parent = sim->process.parentProcessId();
  sim->runLoop.runFor(1);
  EXPECT_NE(sim->process.parentProcessId(), parent);
  EXPECT_TRUE(sim->timelineProblems.empty());
}

TEST(VirtualRunLoop, TasksFromOtherThreadsRunOnTheLoop) {
  VirtualRunLoop loop;
  int ran = 0;
  loop.detachThread([&] { loop.postAfter(0.5, [&] { ++ran; }); });
  loop.joinThreads();
  loop.runFor(0.49);
  EXPECT_EQ(ran, 0);
  loop.runFor(0.01);
  EXPECT_EQ(ran, 1);
}

TEST(VirtualRunLoop, TimersAndTasksRunInTimeOrder) {
  VirtualRunLoop loop;
  std::vector<std::string> order;
  auto timer = loop.addRepeatingTimer(0.3, [&] { order.push_back("tick"); });
  loop.postAfter(0.5, [&] { order.push_back("task"); });
  loop.post([&] { order.push_back("now"); });
  loop.runFor(0.65);
  loop.cancelTimer(timer);
  loop.runFor(1);
  EXPECT_EQ(order, (std::vector<std::string>{"now", "tick", "task", "tick"}));
}

}  // namespace
}  // namespace quorvel::sim
