// The real binary on described desktops, over real pipes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "common/version.h"
#include "support/observer_run.h"

namespace quorvel::testing {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr const char* kUsage = "usage: quorvel <windowTitle> <fallbackToken> <live|dump|list|mic>\n";

constexpr const char* kMeeting = R"json({
  "applications": [
    {"id": "edge", "name": "Microsoft Edge", "pid": 4200, "attributes": {"AXEnhancedUserInterface": true},
     "windows": [{"AXRole": "AXWindow", "AXTitle": "News"}]},
    {"id": "chrome", "name": "Google Chrome", "pid": 4100, "attributes": {"AXEnhancedUserInterface": false},
     "windows": [{"id": "meet", "AXRole": "AXWindow", "AXTitle": "Meet - abc-defg-hij",
       "AXPosition": {"point": [0, 25]}, "AXSize": {"size": [1280, 800]},
       "children": [{"AXRole": "AXButton", "AXDescription": "Turn on microphone"},
                    {"AXDOMClassList": ["vNKgIf"], "children": ["Ann", "hello"]}]}]}
  ]})json";

const std::map<int, bool> kMeetingPrior = {{4100, false}, {4200, true}};

TEST(Usage, AnyOtherCommandLineGetsTheUsageLineAndStatus1) {
  const std::vector<std::vector<std::string>> cases = {
      {},         {"a", "b"},      {"a", "b", "live", "d"}, {"a", "b", "LIVE"}, {"--scribe", "b", "c"},
      {"--scribe", "x"}, {"foo"}, {"--help", "x"}, {"-help"},       {"--HELP"}};
  for (const auto& args : cases) {
    Subprocess::Options options;
    options.argv = {QUORVEL_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    Subprocess p(options);
    p.closeStdin();
    EXPECT_EQ(p.wait(5), 1) << ::testing::PrintToString(args);
    EXPECT_EQ(p.readStderr(1), kUsage);
    EXPECT_TRUE(p.readAllLines(1).empty());
  }
}

TEST(Usage, HelpIsForPeopleWithStatus0AndTheUsageLineFirst) {
  for (const char* flag : {"--help", "-h"}) {
    Subprocess::Options options;
    options.argv = {QUORVEL_BINARY, flag};
    Subprocess p(options);
    p.closeStdin();
    EXPECT_EQ(p.wait(5), 0) << flag;
    Lines lines = p.readAllLines(1);
    ASSERT_FALSE(lines.empty()) << flag;
    EXPECT_EQ(lines.front() + "\n", kUsage) << flag;
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    for (const char* needed : {"--scribe", "--version", "live", "dump", "list", "mic", "QUORVEL_PLATFORM=sim",
                               "QUORVEL_SIM", "TARVO_PARENT_PID", "QUORVEL_PASTE_CHORDS", "man quorvel"}) {
      EXPECT_NE(text.find(needed), std::string::npos) << flag << " lacks " << needed;
    }
    EXPECT_EQ(p.readStderr(1), "") << flag;
  }
}

TEST(Usage, ASimulatedDesktopNamedWithoutBeingAskedForIsToldOnce) {
  // The system's own backend, here without a session: the description is
  // not read, and that is said before anything else.
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY, "-", "-", "list"};
  options.env = {{"QUORVEL_PLATFORM", ""},
                 {"QUORVEL_SIM", QUORVEL_SOURCE_DIR "/examples/meet-demo.json"},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                 {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""}};
  Subprocess p(options);
  p.closeStdin();
  p.readAllLines(10);
  p.wait(5);
  std::string errors = p.readStderr(1);
  const std::string told = "quorvel: QUORVEL_SIM is ignored: the desktop description is read only with "
                           "QUORVEL_PLATFORM=sim\n";
  EXPECT_EQ(errors.rfind(told, 0), 0u) << errors;
  EXPECT_EQ(errors.find(told, 1), std::string::npos) << "once: " << errors;
}

/// The most memory the process has held so far, in KiB (VmHWM).
long peakResidentKiB(pid_t pid) {
  for (const auto& line : readFileLines("/proc/" + std::to_string(pid) + "/status")) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(HostileInput, AnEndlessLineCostsNoMoreThanTheLineLimit) {
  // Both personalities read standard input the same way: 64 MiB without a line
  // feed leaves memory flat, and the next whole line is still heard.
  const std::vector<std::vector<std::string>> personalities = {
      {"Meet - abc-defg-hij", "abc-defg-hij", "live"}, {"--scribe"}};
  for (const auto& args : personalities) {
    ObserverRun run(kMeeting, args);
    ASSERT_TRUE(run.process->readLine(10)) << "started";
    long before = peakResidentKiB(run.process->pid());
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) run.process->write(chunk);
    long after = peakResidentKiB(run.process->pid());
    std::printf("%s: peak RSS %ld KiB before, %ld KiB after 64 MiB without a line feed\n", args.back().c_str(),
                before, after);
    EXPECT_LT(after - before, 8 * 1024) << args.back();
    run.process->write(args.size() == 1 ? "\n{\"cmd\":\"shutdown\"}\n" : "\nSTOP\n");
    EXPECT_EQ(run.process->wait(5), 0) << args.back();
  }
}

TEST(Usage, VersionPrintsTheReleaseAndStatus0) {
  Subprocess p(Subprocess::Options{{QUORVEL_BINARY, "--version"}, {}, false});
  p.closeStdin();
  EXPECT_EQ(p.readAllLines(5), Lines{std::string("quorvel ") + version});
  EXPECT_EQ(p.wait(5), 0);
  EXPECT_EQ(p.readStderr(1), "");
}

TEST(Startup, TheNativeBackendWithoutAnAccessibilityBusIsNotTrusted) {
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY, "t", "k", "live"};
  options.env = {{"QUORVEL_PLATFORM", ""},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                 {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/a11y"}};
  Subprocess p(options);
  EXPECT_EQ(p.readAllLines(20), Lines{"INFO\taccessibility not trusted"});
  EXPECT_EQ(p.wait(5), 1);
  EXPECT_NE(p.readStderr(1).find("quorvel: no session bus"), std::string::npos);
}

TEST(Startup, TheNativeHelperSaysOnceWhatItLacksWithTheScribePrefix) {
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY, "--scribe"};
  options.env = {{"QUORVEL_PLATFORM", ""},
                 {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""},
                 {"XDG_SESSION_TYPE", ""},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                 {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/a11y"}};
  Subprocess p(options);
  // Retries every second while the key watch is missing: three of them, and
  // the host is told the cause once, not a permission.
  EXPECT_EQ(p.readLine(10), std::optional<std::string>(R"({"event":"keys_unavailable","message":"no X display: DISPLAY is not set","reason":"no_display"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  p.closeStdin();
  EXPECT_EQ(p.readAllLines(2), std::vector<std::string>{});
  EXPECT_EQ(p.wait(5), 0);
  std::vector<std::string> lines;
  std::string err = p.readStderr(2);
  for (std::size_t start = 0, end; start < err.size(); start = end + 1) {
    end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    lines.push_back(err.substr(start, end - start));
  }
  auto count = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("no X display: DISPLAY is not set"), 1) << err;
  EXPECT_EQ(count("no session bus"), 1) << err;
  for (const auto& line : lines) EXPECT_EQ(line.rfind("scribe: ", 0), 0u) << line;
}

TEST(Startup, NativeScribeWithoutADisplayNamesTheCauseAndKeepsServing) {
  // No X server and no accessibility bus: the helper says what is missing,
  // answers commands all the same and ends cleanly on "shutdown".
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY, "--scribe"};
  options.env = {{"QUORVEL_PLATFORM", "native"}, {"DISPLAY", ""}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                 {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent"}};
  Subprocess p(options);
  auto first = p.readLine(10);
  ASSERT_TRUE(first);
  EXPECT_EQ(nlohmann::json::parse(*first)["event"], "keys_unavailable");
  EXPECT_EQ(nlohmann::json::parse(*first)["reason"], "no_display");
  p.write("{\"cmd\":\"paste_chord\"}\n{\"cmd\":\"shutdown\"}\n");
  auto reply = p.readLine(10);
  ASSERT_TRUE(reply);
  EXPECT_EQ(nlohmann::json::parse(*reply)["code"], "target_lost");
  EXPECT_EQ(p.wait(10), 0);
}

TEST(Startup, AnUnreachableDisplayIsToldWithoutLibraryNoise) {
  // A session bus of its own, whose accessibility registry may fail to start
  // for want of the display: the causes are told in our words, and nothing
  // of the libraries' own (a GLib critical from libatspi's first desktop read).
  const char* runSession = "/usr/bin/dbus-run-session";
  if (::access(runSession, X_OK) != 0) GTEST_SKIP() << "no dbus-run-session";
  ::signal(SIGPIPE, SIG_IGN);  // a child that ended early fails the checks below, not the test binary
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--scribe"}, std::vector<std::string>{"Meet - abc-defg-hij", "abc-defg-hij", "live"}}) {
    Subprocess::Options options;
    options.argv = {runSession, "--", QUORVEL_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"QUORVEL_PLATFORM", "native"}, {"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}};
    Subprocess p(options);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    p.write("{\"cmd\":\"shutdown\"}\nSTOP\n");
    p.closeStdin();
    Lines lines = p.readAllLines(10);
    p.wait(10);
    std::string errors = p.readStderr(2);
    if (args.front() == "--scribe") {
      // The session's own daemons write to the same output: the first event is ours.
      auto event = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("{", 0) == 0; });
      ASSERT_NE(event, lines.end()) << errors;
      EXPECT_NE(event->find(R"("reason":"no_display")"), std::string::npos) << *event;
      EXPECT_NE(errors.find("scribe: cannot open the X display \":77\""), std::string::npos) << errors;
    }
    for (const char* noise : {"CRITICAL", "CGEventTap", "g_object_unref"}) {
      EXPECT_EQ(errors.find(noise), std::string::npos) << noise << " in: " << errors;
    }
  }
}

TEST(Startup, AnUnknownPlatformIsRefused) {
  Subprocess::Options options;
  options.argv = {QUORVEL_BINARY, "t", "k", "live"};
  options.env = {{"QUORVEL_PLATFORM", "macos"}};
  Subprocess p(options);
  EXPECT_EQ(p.wait(5), 1);
  EXPECT_NE(p.readStderr(1).find("QUORVEL_PLATFORM must be"), std::string::npos);
}

TEST(Startup, ABrokenDescriptionIsNamedAndExits1) {
  ObserverRun run(R"({"applications": [{"name": "x"}]})");
  EXPECT_EQ(run.process->wait(5), 1);
  EXPECT_NE(run.process->readStderr(1).find("applications[0]: an application needs a \"pid\""), std::string::npos);
}

TEST(Startup, AnUntrustedObserverSaysSoAndExits1) {
  for (const char* mode : {"live", "list", "dump"}) {
    ObserverRun run(R"({"trusted": false})", {"t", "k", mode});
    EXPECT_EQ(run.process->readAllLines(5), Lines{"INFO\taccessibility not trusted"}) << mode;
    EXPECT_EQ(run.process->wait(5), 1);
  }
}

TEST(Shutdown, StopEndsTheRunWithStatus0AndRestoredSettings) {
  for (const char* stop : {"STOP\n", "STOP\r\n"}) {
    ObserverRun run(kMeeting);
    ASSERT_TRUE(run.waitFor("RECT\t0,25,1280,800"));
    run.process->write(stop);
    EXPECT_EQ(run.process->wait(3), 0);
    run.expectRestored(kMeetingPrior);
  }
}

TEST(Shutdown, OtherLinesAreIgnored) {
  ObserverRun run(kMeeting);
  ASSERT_TRUE(run.waitFor("RECT\t0,25,1280,800"));
  run.process->write("stop\nSTOP \n\nhello\n");
  EXPECT_EQ(run.process->wait(1.0), std::nullopt);
  ASSERT_TRUE(run.waitFor("MUTE\t1")) << "still observing";
  run.process->closeStdin();
  EXPECT_EQ(run.process->wait(3), 0);
  run.expectRestored(kMeetingPrior);
}

TEST(Shutdown, EndOfInputEndsTheRun) {
  ObserverRun run(kMeeting);
  ASSERT_TRUE(run.waitFor("MUTE\t1"));
  run.process->closeStdin();
  EXPECT_EQ(run.process->wait(3), 0);
  run.expectRestored(kMeetingPrior);
}

TEST(Shutdown, ADeadParentEndsTheRunWithinAboutOnePollInterval) {
  ObserverRun run(kMeeting, {"Meet - abc-defg-hij", "abc-defg-hij", "live"}, {}, /*behindIntermediateParent=*/true);
  ASSERT_TRUE(run.waitFor("RECT\t0,25,1280,800"));
  auto killed = Clock::now();
  run.process->killIntermediateParent();
  EXPECT_EQ(run.process->wait(3), 0);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 1.0);
  run.expectRestored(kMeetingPrior);
}

TEST(Shutdown, TerminationSignalsEndTheRunTheOrderlyWay) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    ObserverRun run(kMeeting);
    ASSERT_TRUE(run.waitFor("RECT\t0,25,1280,800"));
    run.process->signal(signalNumber);
    EXPECT_EQ(run.process->wait(3), 0) << signalNumber;
    run.expectRestored(kMeetingPrior);
  }
}

TEST(Shutdown, AHostThatClosesOurOutputEndsTheRunTheOrderlyWay) {
  ObserverRun run(kMeeting);
  ASSERT_TRUE(run.waitFor("RECT\t0,25,1280,800"));
  run.process->closeStdout();
  EXPECT_EQ(run.process->wait(3), 0);
  run.expectRestored(kMeetingPrior);
}

TEST(Meeting, GoneAfterFiveMissedPasses) {
  auto description = nlohmann::json::parse(kMeeting);
  description["timeline"] = nlohmann::json::parse(R"([{"at": 0.5, "remove": "meet"}])");
  ObserverRun run(description.dump());
  ASSERT_TRUE(run.waitFor("GONE", 6));
  // Passes at about 0.7, 1.05, 1.4, 1.75 and 2.1 s miss it; the fifth ends.
  EXPECT_GT(run.elapsed(), 0.5 + 4 * 0.35);
  EXPECT_EQ(run.process->readAllLines(2), Lines{}) << "GONE is the last line";
  EXPECT_EQ(run.process->wait(3), 0);
  run.expectRestored(kMeetingPrior);
}

TEST(Meeting, OneErrorAfterTwentyPassesWithoutAWindow) {
  ObserverRun run(R"json({"applications": [{"name": "Google Chrome", "pid": 4100, "windows": [{"AXTitle": "Inbox"}]}]})json");
  ASSERT_TRUE(run.waitFor("ERR\tmeet window not found\ttoken=abc-defg-hij", 12));
  EXPECT_GT(run.elapsed(), 19 * 0.35 - 0.2);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  run.process->closeStdin();
  EXPECT_EQ(run.process->readAllLines(3), Lines{}) << "written once, nothing else";
  EXPECT_EQ(run.process->wait(3), 0);
  run.expectRestored({{4100, false}});
}

TEST(Meeting, ObserverAttachedOnceAndEveryPassReports) {
  ObserverRun run(kMeeting);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  run.process->write("STOP\n");
  EXPECT_EQ(run.process->wait(3), 0);
  Lines lines = run.process->readAllLines(2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFO\tobserver attached"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CAPTION\tAnn\thello"), 1);
  auto mutes = std::count(lines.begin(), lines.end(), "MUTE\t1");
  EXPECT_GE(mutes, 3);  // at 0, 0.35, 0.7, 1.05 s
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "RECT\t0,25,1280,800"), mutes);
  EXPECT_EQ(lines.front(), "INFO\tobserver attached");
}

TEST(Demo, TheShippedMeetingReadsAsAHostSeesIt) {
  ObserverRun run(readFile(QUORVEL_SOURCE_DIR "/examples/meet-demo.json"));
  Lines lines = run.process->readAllLines(15);
  EXPECT_EQ(run.process->wait(3), 0);
  Lines reports;
  for (const auto& line : lines) {
    if (line.rfind("CAPTION", 0) == 0 || line.rfind("INFO", 0) == 0 || line == "GONE") reports.push_back(line);
  }
  EXPECT_EQ(reports, (Lines{"INFO\tobserver attached", "CAPTION\tAlice Martin\tGood",
                            "CAPTION\tAlice Martin\tGood morning", "CAPTION\tAlice Martin\tGood morning everyone,",
                            "CAPTION\tAlice Martin\tGood morning everyone, shall we start?",
                            "CAPTION\tBob Chen\tYes,", "CAPTION\tBob Chen\tYes, let's go.",
                            "INFO\tcaption fallback window found", "CAPTION\tBob Chen\tYes, let's go. First, the budget.",
                            "INFO\tcaption fallback window gone", "GONE"}));
  for (const char* kind : {"SAMPLE\tAlice Martin\t1", "SAMPLE\tBob Chen\t1", "MUTE\t0", "MUTE\t1", "RECT\t80,60,1280,800"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), kind), lines.end()) << kind;
  }
}

}  // namespace
}  // namespace quorvel::testing
