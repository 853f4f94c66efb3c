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
  };
  for (const auto& p : processes) {
    fs::create_directories(root / p.pid);
    std::ofstream(root / p.pid / "comm") << p.comm << "\n";
    std::ofstream(root / p.pid / "cmdline", std::ios::binary) << p.cmdline;
  }
  fs::create_directories(root / "104");  // a process that ended while being read

  std::vector<std::pair<Pid, std::string>> found;
  for (const auto& b : runningBrowsers(root.string())) found.emplace_back(b.pid, b.name);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<Pid, std::string>>{{100, "chromium"}, {103, "chrome"}}));
  EXPECT_TRUE(runningBrowsers((root / "missing").string()).empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
