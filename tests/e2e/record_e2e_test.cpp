// quorvel-record on the in-memory desktop: a recording replays as what it
// recorded.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "support/observer_run.h"

namespace quorvel::testing {
namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

/// Per kind, the lines in order with repeats in a row folded: what a host
/// keeps of a run, whatever the pass timing.
std::map<std::string, Lines> sequences(const Lines& lines) {
  std::map<std::string, Lines> kept;
  for (const std::string& line : lines) {
    std::string kind = line.substr(0, line.find('\t'));
    if (kind != "CAPTION" && kind != "SAMPLE" && kind != "MUTE") continue;
    Lines& seq = kept[kind];
    if (seq.empty() || seq.back() != line) seq.push_back(line);
  }
  return kept;
}

/// The shipped demo without its second (caption) window: a recording holds
/// one window.
std::string oneWindowDemo() {
  json demo = json::parse(readFile(QUORVEL_SOURCE_DIR "/examples/meet-demo.json"), nullptr, true, true);
  json kept = json::array();
  for (const json& step : demo["timeline"]) {
    std::string text = step.dump();
    if (text.find("caption-window") == std::string::npos && text.find("side-words") == std::string::npos) {
      kept.push_back(step);
    }
  }
  demo["timeline"] = kept;
  return demo.dump();
}

struct Recorded {
  int status;
  std::string description;
  std::string errors;
};

Recorded record(const std::string& scenarioPath, std::vector<std::string> args) {
  Subprocess::Options options;
  options.argv = {QUORVEL_RECORD_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {{"QUORVEL_PLATFORM", "sim"}, {"QUORVEL_SIM", scenarioPath}};
  Subprocess recorder(options);
  std::string text;
  for (const std::string& line : recorder.readAllLines(30)) text += line + "\n";
  auto status = recorder.wait(5);
  return {status.value_or(-1), text, recorder.readStderr(2)};
}

TEST(Recorder, ARecordingReplaysAsTheMeetingItRecorded) {
  std::string demo = oneWindowDemo();
  std::string scenario = temporaryPath("recorded-demo") + ".json";
  writeFile(scenario, demo);
  Recorded recorded = record(scenario, {"Meet - abc-defg-hij", "10"});
  std::remove(scenario.c_str());
  ASSERT_EQ(recorded.status, 0) << recorded.errors;
  json description = json::parse(recorded.description);
  ASSERT_EQ(description["applications"].size(), 1u);
  EXPECT_EQ(description["applications"][0]["pid"], 4100);
  EXPECT_EQ(description["applications"][0]["name"], "Google Chrome");
  // The window closed within the recording: its last step.
  EXPECT_TRUE(description["timeline"].back().contains("remove"));

  ObserverRun original(demo);
  ObserverRun replay(recorded.description);
  Lines originalLines = original.process->readAllLines(20);
  Lines replayLines = replay.process->readAllLines(20);
  EXPECT_EQ(replay.process->wait(3), 0);
  auto want = sequences(originalLines);
  auto got = sequences(replayLines);
  for (const char* kind : {"CAPTION", "SAMPLE", "MUTE"}) {
    EXPECT_FALSE(want[kind].empty()) << kind;
    EXPECT_EQ(got[kind], want[kind]) << kind;
  }
  EXPECT_EQ(replayLines.back(), "GONE");
}

TEST(Recorder, BadCommandLinesGetTheUsageLineAndStatus1) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {""}, {"Meet", "0"}, {"Meet", "-3"}, {"Meet", "ten"}, {"Meet", "4000"}, {"Meet", "5", "extra"}};
  for (const auto& args : cases) {
    Recorded recorded = record("/nonexistent.json", args);
    EXPECT_EQ(recorded.status, 1) << ::testing::PrintToString(args);
    EXPECT_NE(recorded.errors.find("usage: quorvel-record <window title> [seconds]"), std::string::npos)
        << ::testing::PrintToString(args);
    EXPECT_TRUE(recorded.description.empty());
  }
}

TEST(Recorder, HelpAndVersionAreForPeopleWithStatus0) {
  Recorded help = record("/nonexistent.json", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.description.rfind("usage: quorvel-record <window title> [seconds]", 0), 0u) << help.description;
  for (const char* needed : {"--version", "QUORVEL_PLATFORM=sim", "man quorvel-record", "Exit status"}) {
    EXPECT_NE(help.description.find(needed), std::string::npos) << needed;
  }
  EXPECT_EQ(help.errors, "");
  Recorded version = record("/nonexistent.json", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.description.rfind("quorvel-record ", 0), 0u) << version.description;
}

TEST(Recorder, NoDesktopSessionIsSaidUnderItsOwnName) {
  // The system's own backend, with no session bus and no display to find one by.
  Subprocess::Options options;
  options.argv = {QUORVEL_RECORD_BINARY, "Meet", "1"};
  options.env = {{"QUORVEL_PLATFORM", "native"},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                 {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""}};
  Subprocess recorder(options);
  EXPECT_TRUE(recorder.readAllLines(10).empty());
  EXPECT_EQ(recorder.wait(5), 1);
  std::string errors = recorder.readStderr(2);
  EXPECT_NE(errors.find("quorvel-record: the accessibility interface is not available"), std::string::npos) << errors;
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    std::string line = errors.substr(start, end - start);
    EXPECT_EQ(line.rfind("quorvel-record: ", 0), 0u) << line;
    start = end == std::string::npos ? errors.size() : end + 1;
  }
}

TEST(Recorder, NoWindowWithTheTitleIsNamedAndExits1) {
  std::string scenario = temporaryPath("recorded-demo") + ".json";
  writeFile(scenario, oneWindowDemo());
  Recorded recorded = record(scenario, {"Nothing like this", "5"});
  std::remove(scenario.c_str());
  EXPECT_EQ(recorded.status, 1);
  EXPECT_NE(recorded.errors.find("quorvel-record: no window whose title contains \"Nothing like this\""),
            std::string::npos)
      << recorded.errors;
  EXPECT_TRUE(recorded.description.empty());
}

}  // namespace
}  // namespace quorvel::testing
