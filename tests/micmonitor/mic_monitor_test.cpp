#include "micmonitor/mic_monitor.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;

struct Monitor {
  explicit Monitor(std::string_view description)
      : sim(testing::simFrom(description)), output(sim->streams), monitor(sim->platform(), output, sim->process.parentPid) {}
  Lines poll() {
    sim->streams.clearOut();
    monitor.poll();
    return sim->streams.outLines();
  }
  std::unique_ptr<sim::SimTestPlatform> sim;
  LineOutput output;
  MicMonitor monitor;
};

TEST(MicMonitor, FieldRulesForCapturingProcesses) {
  Monitor m(R"json({
    "applications": [{"name": "Google Chrome", "pid": 501, "bundleIdentifier": "com.google.Chrome", "bundlePath": "/Applications/Google Chrome.app"},
                     {"name": null, "pid": 502, "bundleIdentifier": "org.nameless"}],
    "audio": {"processes": [
      {"id": 10, "pid": 501, "bundle": "com.google.Chrome.helper", "runningInput": 1},
      {"id": 11, "pid": 600, "runningInput": 1, "path": "/usr/bin/arecord"},
      {"id": 12, "pid": 0, "runningInput": 1},
      {"id": 13, "pid": 0, "bundle": "com.apple.siri", "runningInput": 1},
      {"id": 14, "pid": 501, "bundle": "x", "runningInput": 0},
      {"id": 15, "pid": 502, "runningInput": 1},
      {"id": 16, "pid": 501, "runningInput": 1}
    ]}})json");
  EXPECT_EQ(m.poll(), (Lines{"MIC\t501\tcom.google.Chrome.helper\t/Applications/Google Chrome.app\tGoogle Chrome",
                             "MIC\t600\t\t/usr/bin/arecord\t", "MIC\t0\tcom.apple.siri\t\tcom.apple.siri",
                             "MIC\t502\torg.nameless\t\torg.nameless",
                             "MIC\t501\tcom.google.Chrome\t/Applications/Google Chrome.app\tGoogle Chrome", "END"}));
}

TEST(MicMonitor, NoCaptureGivesOnlyEnd) {
  Monitor m(R"json({"audio": {"processes": [{"id": 10, "pid": 501, "runningInput": 0}]}})json");
  EXPECT_EQ(m.poll(), Lines{"END"});
}

TEST(MicMonitor, TheDeviceFallbackIsAnnouncedOnce) {
  Monitor m(R"json({"audio": {"devices": [{"id": 1, "inputBuffers": 0, "running": 1},
                                          {"id": 2, "inputBuffers": 1, "running": 0}]}})json");
  EXPECT_EQ(m.poll(), (Lines{"INFO\tno process objects — falling back to device-level input state", "END"}));
  EXPECT_FALSE(m.monitor.anyInputDeviceRunning());
  m.sim->world->audio.addDevice(3, 2, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.poll(), (Lines{"MIC\t0\tunknown\t\tMicrophone", "END"}));
}

TEST(MicMonitor, RunsUntilTheParentIsGone) {
  Monitor m(R"json({"audio": {"processes": [{"id": 10, "pid": 501, "bundle": "b", "runningInput": 1}]},
                    "timeline": [{"at": 5, "endParent": true}]})json");
  m.sim->startTimeline();
  m.monitor.runMicMonitor();
  EXPECT_EQ(m.sim->process.exitStatus, 0);
  // Polls at 0, 2 and 4 s; the parent ends at 5 s, seen after the sleep to 6 s.
  Lines lines = m.sim->streams.outLines();
  EXPECT_EQ(lines.front(), "INFO\tmic monitor starting");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "END"), 3);
  EXPECT_EQ(lines.back(), "END");
}

TEST(MicMonitor, AParentAlreadyGoneEndsBeforeThePoll) {
  Monitor m(R"json({})json");
  m.sim->process.endParent();
  m.monitor.runMicMonitor();
  EXPECT_EQ(m.sim->streams.outLines(), Lines{"INFO\tmic monitor starting"});
  EXPECT_EQ(m.sim->process.exitStatus, 0);
}

}  // namespace
}  // namespace quorvel
