#include "platform/sim/desktop_loader.h"

#include <gtest/gtest.h>

#include "accessibility/element_access.h"
#include "support/sim_fixture.h"

namespace quorvel::sim {
namespace {

TEST(DesktopLoader, ValueFormsBecomeTheirKinds) {
  // Each value form under an attribute of its own (any attribute takes any form).
  auto sim = testing::simFrom(R"json({"applications": [{"name": "A", "pid": 1, "windows": [{"id": "e",
    "AXTitle": "t", "AXEnhancedUserInterface": false, "AXValue": 2.5, "AXURL": {"url": "https://x/"},
    "AXPosition": {"point": [1, 2]}, "AXSize": {"size": [3, 4]}, "AXDOMClassList": ["a", "b"],
    "AXDescription": ["a", 1], "AXFocusedUIElement": {"element": "e"}, "AXWindows": {"elements": ["e", "e"]},
    "AXSubrole": {"fail": true}, "AXDocument": {"timeout": true}, "AXRoleDescription": {"other": 42},
    "AXDOMIdentifier": null, "children": ["shorthand"]}]}]})json");
  platform::Element e = testing::elementNamed(*sim, "e");
  using platform::Attribute;
  auto read = [&](Attribute attribute) { return sim->accessibility.copyAttributeValue(e, attribute); };
  EXPECT_EQ(std::get<std::string>(*read(Attribute::Title)), "t");
  EXPECT_EQ(std::get<bool>(*read(Attribute::EnhancedUserInterface)), false);
  EXPECT_EQ(std::get<double>(*read(Attribute::Value)), 2.5);
  EXPECT_EQ(std::get<platform::Address>(*read(Attribute::Url)).absoluteString, "https://x/");
  EXPECT_EQ(std::get<platform::Point>(*read(Attribute::Position)).y, 2);
  EXPECT_EQ(std::get<platform::Size>(*read(Attribute::Size)).width, 3);
  EXPECT_EQ(std::get<platform::TextList>(*read(Attribute::ClassList)), (platform::TextList{"a", "b"}));
  EXPECT_TRUE(std::holds_alternative<platform::OtherValue>(*read(Attribute::Description)));
  EXPECT_TRUE(std::get<platform::Element>(*read(Attribute::FocusedElement)) == e);
  EXPECT_EQ(std::get<platform::ElementList>(*read(Attribute::Windows)).size(), 2u);
  EXPECT_FALSE(read(Attribute::Subrole));
  EXPECT_FALSE(read(Attribute::Identifier));
  EXPECT_TRUE(std::holds_alternative<platform::OtherValue>(*read(Attribute::RoleDescription)));

  double before = sim->runLoop.now();
  EXPECT_FALSE(read(Attribute::Document));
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
      {R"({"applications": [{"pid": 1, "windows": [{"AXTitle": {"colour": 1}}]}]})",
       "applications[0].windows[0].AXTitle: unknown value form \"colour\""},
      // Names are the platform's, exactly: a misspelt one is refused, not stored unread.
      {R"({"applications": [{"pid": 1, "windows": [{"AXTitel": "x"}]}]})",
       "applications[0].windows[0].AXTitel: unknown attribute \"AXTitel\" (AXRole, AXSubrole, "},
      {R"({"applications": [{"pid": 1, "windows": [{"settable": {"AXvalue": true}}]}]})",
       "applications[0].windows[0].settable.AXvalue: unknown attribute \"AXvalue\""},
      {R"({"applications": [{"pid": 1, "attributes": {"AXFrame": 1}}]})",
       "applications[0].attributes.AXFrame: unknown attribute \"AXFrame\""},
      {R"({"applications": [{"pid": 1, "id": "a"}], "timeline": [{"at": 1, "set": "a", "attributes": {"AXName": "x"}}]})",
       "timeline[0].attributes.AXName: unknown attribute \"AXName\""},
      {R"({"applications": [{"pid": 1, "id": "a"}], "timeline": [{"at": 1, "notify": "AXChanged", "on": "a"}]})",
       "timeline[0].notify: unknown notification \"AXChanged\" (AXValueChanged, AXLiveRegionChanged, AXLiveRegionCreated)"},
      {R"({"applications": [{"pid": 1, "windows": [{"childs": []}]}]})",
       "applications[0].windows[0].childs: unknown element field"},
      {R"({"applications": [{"pid": 1, "refusesActivation": "yes"}]})",
       "applications[0].refusesActivation: expected true or false"},
      {R"({"applications": [{"pid": 1, "windows": [{"AXPosition": {"point": [1, 1e400]}}]}]})",
       "applications[0].windows[0].AXPosition.point[1]: number overflow"},
      {R"({"applications": [{"pid": 1e400}]})", "applications[0].pid: number overflow"},
      {R"({"applications": [{"pid": 4294967296}]})", "applications[0].pid: expected a whole number from"},
      {R"({"applications": [{"id": "a", "pid": 1}], "timeline": [{"at": 1, "add": "a", "element": {}, "index": -1}]})",
       "timeline[0].index: expected a whole number from 0"},
      {R"({"keyboard": {"flags": "shift"}})", "keyboard.flags: expected a whole number"},
      {R"({"audio": {"processes": [{"id": 1, "pid": "x"}]}})", "audio.processes[0].pid: expected a whole number"},
      {R"({"audio": {"properties": [{"object": 1, "selector": "abcd", "bytes": [256]}]}})",
       "audio.properties[0].bytes: expected a whole number from 0 to 255"},
      {R"({"applications": [{"pid": 1, "windows": [{"id": "w", "AXChildren": {"elements": ["w", "w"]}}]}]})",
       "applications[0].windows[0].AXChildren: the children lead back to \"w\""},
      {R"({"applications": [{"pid": 1, "windows": [{"id": "w", "children": [{"id": "c",
          "AXChildren": {"elements": ["w"]}}]}]}]})",
       "applications[0].windows[0].children[0].AXChildren: the children lead back to \"w\""},
      {R"({"applications": [{"pid": 1, "windows": [{"id": "a"}, {"id": "a"}]}]})", "is used twice"},
      {R"({"timeline": [{"at": 1, "set": "nowhere", "attributes": {}}]})",
       "timeline[0]: no element or application has the id \"nowhere\""},
      {R"({"timeline": [{"set": "x"}]})", "timeline[0]: a step needs \"at\""},
      {R"({"timeline": [{"at": 1, "remove": "a", "quit": "b"}]})", "timeline[0]: a step does exactly one of"},
      // The message names every kind a step can be.
      {R"({"timeline": [{"at": 1}]})",
       "a step does exactly one of set, unset, add, remove, launch, quit, frontmost, endParent, audio, trusted, "
       "key, flags, pointer, tapDisabled, notify"},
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

TEST(DesktopLoader, RefusesDescriptionsBeyondItsLimits) {
  auto nested = [](int levels) {
    std::string window = R"({"id": "w")";
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += R"({"children": [)";
      close += "]}";
    }
    return R"({"applications": [{"pid": 1, "windows": [)" + open + "{}" + close + "]}]}";
  };
  EXPECT_TRUE(loadWorld(nested(150)).world) << "150 element levels load";
  LoadResult deep = loadWorld(nested(20000));
  EXPECT_FALSE(deep.world);
  EXPECT_NE(deep.error.find("nested deeper than 400 levels"), std::string::npos) << deep.error;

  std::string wide = R"({"applications": [{"pid": 1, "windows": [{"children": [)";
  for (int i = 0; i < 200001; ++i) wide += i ? ",{}" : "{}";
  wide += "]}]}]}";
  LoadResult many = loadWorld(wide);
  EXPECT_FALSE(many.world);
  EXPECT_NE(many.error.find("more than 200000 elements"), std::string::npos) << many.error;

  // A shared child is no cycle.
  EXPECT_TRUE(loadWorld(R"({"applications": [{"pid": 1, "windows": [{"children": [{"id": "s"},
    {"AXChildren": {"elements": ["s"]}}, {"AXChildren": {"element": "s"}}]}]}]})").world);
}

TEST(DesktopLoader, AFileThatCannotBeADescriptionSaysWhy) {
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {QUORVEL_SOURCE_DIR "/examples", "is a folder; QUORVEL_SIM names a desktop description file (JSON)"},
      {"/nonexistent/desktop.json", "cannot read the desktop description \"/nonexistent/desktop.json\": No such file"},
      {QUORVEL_SOURCE_DIR "/examples/meet-demo.json", nullptr},
  };
  for (const auto& c : cases) {
    LoadResult result = loadWorldFile(c.path);
    if (!c.says) {
      EXPECT_TRUE(result.world) << result.error;
      continue;
    }
    EXPECT_FALSE(result.world) << c.path;
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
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
  std::vector<platform::Notification> seen;
  auto observer = sim->accessibility.createObserver(5, [&](const platform::Element&, platform::Notification posted) {
    seen.push_back(posted);
  });
  observer->addNotification(sim->accessibility.applicationElement(5), platform::Notification::ValueChanged);
  observer->addNotification(sim->accessibility.applicationElement(5), platform::Notification::LiveRegionChanged);
  observer->attachToMainRunLoop();
  sim->startTimeline();
  ElementAccess access(sim->accessibility);
  platform::Element w = testing::elementNamed(*sim, "w");
  platform::Element doomed = testing::elementNamed(*sim, "gone-soon");

  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axStr(w, platform::Attribute::Title), "two");
  EXPECT_EQ(seen, std::vector<platform::Notification>{platform::Notification::ValueChanged});
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axText(access.axChildren(w).front()), "n");
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axChildren(w).size(), 1u);
  EXPECT_EQ(access.axRoleId(doomed), "");
  sim->runLoop.runFor(2);
  EXPECT_EQ(sim->workspace.frontmostApplication()->processIdentifier, 9);
  sim->runLoop.runFor(1);
  EXPECT_EQ(access.axStr(w, platform::Attribute::Title), "");
  sim->runLoop.runFor(1);
  EXPECT_EQ(seen.back(), platform::Notification::LiveRegionChanged);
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
