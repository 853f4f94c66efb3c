#include "platform/linux/atspi/browser_processes.h"

#include <dirent.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::array<std::string_view, 7> kBrowserNames = {"chromium", "chrome", "msedge", "brave",
                                                           "vivaldi-bin", "opera", "teams-for-linux"};

std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

/// Chromium's helpers (renderers, GPU, zygote) carry --type= in their command line.
bool isHelper(const std::string& cmdlinePath) {
  std::ifstream file(cmdlinePath, std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return cmdline.find("--type=") != std::string::npos;
}

}  // namespace

std::vector<BrowserProcess> runningBrowsers(const std::string& procRoot) {
  std::vector<BrowserProcess> browsers;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot.c_str()), ::closedir);
  if (!dir) return browsers;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::string base = procRoot + "/" + std::string(name);
    std::string comm = firstLine(base + "/comm");
    bool known = false;
    for (std::string_view browser : kBrowserNames) known = known || comm == browser;
    if (!known || isHelper(base + "/cmdline")) continue;
    browsers.push_back({static_cast<Pid>(std::stol(std::string(name))), comm});
  }
  return browsers;
}

}  // namespace quorvel::platform::linuxdesktop
