#include "meeting/diagnostics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;
using testing::ObserverHarness;

TEST(List, OneLinePerBrowserWindowWithADocument) {
  ObserverHarness h(R"json({"applications": [
    {"name": "Safari", "pid": 1, "windows": [{"AXTitle": "Docs", "AXDocument": {"url": "https://docs.example/"},
                                                "AXPosition": {"point": [0, 0]}, "AXSize": {"size": [800, 600]}},
                                               {"AXTitle": "Blank"}]},
    {"name": "Arcade Browser", "pid": 2, "windows": [{"AXDocument": "file:///x", "AXSize": {"fail": true}}]},
    {"name": "Microsoft Teams", "pid": 3, "windows": [{"AXDocument": "https://teams/"}]},
    {"name": "Firefox", "pid": 4, "attributes": {"AXWindows": "not a list"}}
  ]})json");
  EXPECT_EQ(runList(h.session), 0);
  EXPECT_EQ(h.lines(), (Lines{"WINDOW\thttps://docs.example/\t0,0,800,600\tDocs", "WINDOW\tfile:///x\t\t"}));
  EXPECT_TRUE(h.sim->desktop.journal.empty()) << "list switches nothing on";
  EXPECT_EQ(h.sim->process.exitStatus, 0);
}

std::string deepWindow(int levels) {
  nlohmann::json node = {{"AXRoleDescription", "text"}, {"AXValue", "leaf"}};
  for (int i = 0; i < levels; ++i) node = {{"AXRoleDescription", "group"}, {"children", {node}}};
  node["AXTitle"] = "Meet - abc-defg-hij";
  return nlohmann::json{{"applications", {{{"name", "Chromium"}, {"pid", 5}, {"windows", {node}}}}}}.dump();
}

TEST(Dump, WritesTheTreeToDepth80AfterSettling) {
  ObserverHarness h(deepWindow(100));
  double start = h.sim->runLoop.now();
  EXPECT_EQ(runDump(h.session), 0);
  EXPECT_DOUBLE_EQ(h.sim->runLoop.now() - start, 1.5);
  Lines lines = h.lines();
  ASSERT_EQ(lines.size(), 83u);
  EXPECT_EQ(lines.front(), "INFO\tdump start");
  EXPECT_EQ(lines[1], "NODE\t0\tgroup\t\t\t\tMeet - abc-defg-hij");
  EXPECT_EQ(lines[81], "NODE\t80\tgroup\t\t\t\t");
  EXPECT_EQ(lines.back(), "INFO\tdump complete");
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_FALSE(h.sim->desktop.journal.empty()) << "the search switched the browser on";
  EXPECT_EQ(h.sim->desktop.journal.back().value, "true") << "and dump leaves it on";
}

TEST(Dump, NodeFieldsInPreOrder) {
  ObserverHarness h(R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": [
    {"AXTitle": "Meet - abc-defg-hij", "AXRoleDescription": "standard window", "AXSubrole": "AXStandardWindow", "children": [
      {"AXRoleDescription": "link", "AXDOMClassList": ["a", "b"], "AXDOMIdentifier": "home", "AXTitle": "Home",
       "AXURL": {"url": "https://meet.google.com/"}, "children": [{"AXRoleDescription": "text", "AXValue": "Home"}]},
      {"AXRoleDescription": "button", "AXDescription": "Leave\tcall"}]}]}]})json");
  runDump(h.session);
  EXPECT_EQ(h.lines(), (Lines{"INFO\tdump start", "NODE\t0\tstandard window\tAXStandardWindow\t\t\tMeet - abc-defg-hij",
                              "NODE\t1\tlink\t\ta b\thome\tHome\turl=https://meet.google.com/",
                              "NODE\t2\ttext\t\t\t\tHome", "NODE\t1\tbutton\t\t\t\tLeave call", "INFO\tdump complete"}));
}

TEST(Dump, WithoutAWindowSaysSoAndExits1) {
  ObserverHarness h(R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": []}]})json");
  EXPECT_EQ(runDump(h.session), 1);
  EXPECT_EQ(h.lines(), Lines{"INFO\twindow not found — is the meeting open and the title/token correct?"});
  EXPECT_EQ(h.sim->process.exitStatus, 1);
}

}  // namespace
}  // namespace quorvel
