#include "platform/linux/atspi/browser_processes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quorvel::platform::linuxdesktop {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(RunningBrowsers, MainProcessesOfKnownBrowsersOnly) {
  fs::path root = fs::temp_directory_path() / ("quorvel-proc-" + std::to_string(::getpid()));
  struct Process {
    const char* pid;
    const char* comm;
    std::string cmdline;
  } processes[] = {
      {"100", "chromium", "/usr/lib/chromium/chromium\0--no-sandbox\0"s},
      {"101", "chromium", "/usr/lib/chromium/chromium\0--type=renderer\0"s},
      {"102", "bash", "bash"},
      {"103", "chrome", "/opt/google/chrome/chrome"},
      {"self", "chromium", "/usr/lib/chromium/chromium"},
      {"105", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr\0"s},
      {"106", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr\0-contentproc\0-isForBrowser\0"s},
  };
  for (const auto& p : processes) {
    fs::create_directories(root / p.pid);
    std::ofstream(root / p.pid / "comm") << p.comm << "\n";
    std::ofstream(root / p.pid / "cmdline", std::ios::binary) << p.cmdline;
  }
  fs::create_directories(root / "104");  // a process that ended while being read

  std::vector<std::pair<Pid, std::string>> found;
  std::vector<Pid> joinLater;
  for (const auto& b : runningBrowsers(root.string())) {
    found.emplace_back(b.pid, b.name);
    if (b.joinsWhenSwitchedOn) joinLater.push_back(b.pid);
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<Pid, std::string>>{{100, "chromium"}, {103, "chrome"}, {105, "firefox-esr"}}));
  EXPECT_EQ(joinLater, std::vector<Pid>{105}) << "Firefox joins when the switch is turned on";
  EXPECT_TRUE(runningBrowsers((root / "missing").string()).empty());
  fs::remove_all(root);
}

TEST(RunningBrowsers, OnlyThisUsersOnThisSessionBus) {
  fs::path root = fs::temp_directory_path() / ("quorvel-proc-owner-" + std::to_string(::getpid()));
  const std::string ours = "unix:path=/run/user/1000/bus";
  struct Process {
    const char* pid;
    const char* uid;  // null: no status file (ended)
    std::string environ;
    const char* comm = "chromium";
    const char* parent = "1";
  } processes[] = {
      {"200", "1000", "HOME=/home/a\0DBUS_SESSION_BUS_ADDRESS=" + ours + "\0"s},
      {"201", "1001", "DBUS_SESSION_BUS_ADDRESS=" + ours + "\0"s},                        // another user
      {"202", "1000", "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/other-session\0"s},        // another session
      {"203", "1000", ""},                                                                // environment unreadable
      {"204", nullptr, ""},
      // Chromium writes its title over its environment: its launcher tells.
      {"205", "1000", std::string(64, '\0'), "chromium", "206"},
      {"206", "1000", "DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/other-session\0"s, "bash"},
      {"207", "1000", std::string(64, '\0'), "chromium", "208"},
      {"208", "1000", "", "sh", "209"},
      {"209", "1000", "DBUS_SESSION_BUS_ADDRESS=" + ours + "\0"s, "bash"},
  };
  for (const auto& p : processes) {
    fs::create_directories(root / p.pid);
    std::ofstream(root / p.pid / "comm") << p.comm << "\n";
    std::ofstream(root / p.pid / "cmdline", std::ios::binary) << "/usr/lib/chromium/chromium";
    if (p.uid) {
      std::ofstream(root / p.pid / "status") << "Name:\t" << p.comm << "\nPPid:\t" << p.parent << "\nUid:\t" << p.uid
                                             << "\t" << p.uid << "\t0\t0\n";
    }
    std::ofstream(root / p.pid / "environ", std::ios::binary) << p.environ;
  }
  std::vector<Pid> found;
  for (const auto& b : runningBrowsers(root.string(), SessionOwner{1000, ours})) found.push_back(b.pid);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<Pid>{200, 203, 207}));
  found.clear();
  for (const auto& b : runningBrowsers(root.string(), SessionOwner{1000, ""})) found.push_back(b.pid);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<Pid>{200, 202, 203, 205, 207})) << "no bus of our own: the user decides";
  fs::remove_all(root);
}

TEST(BrowserScan, LooksAgainOnlyAtNewProcessesUntilTheRecheckIsDue) {
  fs::path root = fs::temp_directory_path() / ("quorvel-proc-scan-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto process = [&](const char* pid, const char* comm) {
    fs::create_directories(root / pid);
    std::ofstream(root / pid / "comm") << comm << "\n";
    std::ofstream(root / pid / "cmdline", std::ios::binary) << comm;
  };
  auto pids = [](const std::vector<BrowserProcess>& browsers) {
    std::vector<Pid> found;
    for (const auto& b : browsers) found.push_back(b.pid);
    std::sort(found.begin(), found.end());
    return found;
  };
  process("300", "bash");
  process("301", "chromium");
  BrowserScan scan(root.string(), 10);
  EXPECT_EQ(pids(scan.running(std::nullopt, 0)), std::vector<Pid>{301});
  // The launcher becomes Firefox under the same id; a new browser starts.
  process("300", "firefox-esr");
  process("302", "firefox");
  EXPECT_EQ(pids(scan.running(std::nullopt, 5)), (std::vector<Pid>{301, 302})) << "new processes are seen at once";
  EXPECT_EQ(pids(scan.running(std::nullopt, 10)), (std::vector<Pid>{300, 301, 302})) << "the rest after the recheck";
  // An ended process is forgotten: its id, used again, is looked at afresh.
  fs::remove_all(root / "300");
  EXPECT_EQ(pids(scan.running(std::nullopt, 11)), (std::vector<Pid>{301, 302}));
  process("300", "chrome");
  EXPECT_EQ(pids(scan.running(std::nullopt, 12)), (std::vector<Pid>{300, 301, 302}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
