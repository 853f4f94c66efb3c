// `list`, `dump` and `mic` of the real binary on described desktops.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/observer_run.h"

namespace quorvel::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(ListMode, NamesBrowserWindowsWithTheirDocuments) {
  ObserverRun run(R"json({"applications": [
    {"name": "Finder", "pid": 1, "windows": [{"AXTitle": "x", "AXDocument": "file:///"}]},
    {"name": "Google Chrome", "pid": 2, "attributes": {"AXEnhancedUserInterface": false}, "windows": [
      {"AXTitle": "Meet - abc-defg-hij", "AXDocument": {"url": "https://meet.google.com/abc-defg-hij"},
       "AXPosition": {"point": [-1440.7, 25.2]}, "AXSize": {"size": [1280.9, 800]}},
      {"AXTitle": "New Tab"}]}]})json",
                  {"any", "thing", "list"});
  EXPECT_EQ(run.process->readAllLines(5),
            Lines{"WINDOW\thttps://meet.google.com/abc-defg-hij\t-1440,25,1280,800\tMeet - abc-defg-hij"});
  EXPECT_EQ(run.process->wait(3), 0);
  EXPECT_TRUE(run.finalWrites().empty()) << "list changes no settings";
}

TEST(DumpMode, AHundredLevelTreeDumpsDepthsZeroTo80) {
  nlohmann::json node = {{"AXRoleDescription", "text"}, {"AXValue", "leaf"}};
  for (int i = 0; i < 99; ++i) node = {{"AXRoleDescription", "group"}, {"AXDOMClassList", {"c", std::to_string(i)}}, {"children", {node}}};
  node["AXTitle"] = "Meet - abc-defg-hij";
  nlohmann::json description = {{"applications", {{{"name", "Chromium"}, {"pid", 5}, {"windows", {node}}}}}};
  ObserverRun run(description.dump(), {"Meet - abc-defg-hij", "abc-defg-hij", "dump"});
  Lines lines = run.process->readAllLines(10);
  EXPECT_EQ(run.process->wait(3), 0);
  EXPECT_GT(run.elapsed(), 1.5) << "it lets the browser settle first";
  ASSERT_EQ(lines.size(), 83u);
  EXPECT_EQ(lines.front(), "INFO\tdump start");
  EXPECT_EQ(lines.back(), "INFO\tdump complete");
  for (int depth = 0; depth <= 80; ++depth) {
    EXPECT_EQ(lines[static_cast<std::size_t>(depth) + 1].rfind("NODE\t" + std::to_string(depth) + "\tgroup", 0), 0u);
  }
}

TEST(DumpMode, WithoutAWindowExits1) {
  ObserverRun run(R"json({"applications": [{"name": "Chromium", "pid": 5, "windows": []}]})json",
                  {"Meet - abc-defg-hij", "abc-defg-hij", "dump"});
  EXPECT_EQ(run.process->readAllLines(5),
            Lines{"INFO\twindow not found — is the meeting open and the title/token correct?"});
  EXPECT_EQ(run.process->wait(3), 1);
}

TEST(MicMode, EndAfterEveryPollAndTheFallbackAnnouncedOnce) {
  // Not trusted for accessibility: mic mode does not need it.
  ObserverRun run(R"json({"trusted": false, "audio": {"devices": [{"id": 3, "inputBuffers": 1, "running": 1}]}})json",
                  {"t", "k", "mic"});
  Lines lines;
  for (int i = 0; i < 9; ++i) {
    auto line = run.process->readLine(3);
    ASSERT_TRUE(line);
    lines.push_back(*line);
  }
  EXPECT_EQ(lines, (Lines{"INFO\tmic monitor starting",
                          "INFO\tno process objects — falling back to device-level input state",
                          "MIC\t0\tunknown\t\tMicrophone", "END", "MIC\t0\tunknown\t\tMicrophone", "END",
                          "MIC\t0\tunknown\t\tMicrophone", "END", "MIC\t0\tunknown\t\tMicrophone"}));
}

TEST(MicMode, ExitsAfterItsParentDies) {
  ObserverRun run(R"json({})json", {"t", "k", "mic"}, {}, /*behindIntermediateParent=*/true);
  ASSERT_TRUE(run.waitFor("END"));
  run.process->killIntermediateParent();
  EXPECT_EQ(run.process->wait(3), 0) << "noticed after the current sleep";
}

TEST(MicDemo, AMeetingAppStartsAndStopsCapturing) {
  ObserverRun run(readFile(QUORVEL_SOURCE_DIR "/examples/mic-demo.json"), {"t", "k", "mic"});
  Lines lines = run.process->readAllLines(15);
  EXPECT_EQ(run.process->wait(3), 0);
  EXPECT_EQ(lines, (Lines{"INFO\tmic monitor starting", "END",
                          "MIC\t8800\tus.zoom.xos\t/Applications/zoom.us.app\tzoom.us", "END",
                          "MIC\t8800\tus.zoom.xos\t/Applications/zoom.us.app\tzoom.us",
                          "MIC\t9100\t\t/usr/bin/arecord\t", "END", "END"}));
}

}  // namespace
}  // namespace quorvel::testing
