#include "platform/linux/atspi/browser_processes.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::array<std::string_view, 7> browserNames = {"chromium", "chrome", "msedge", "brave",
                                                           "vivaldi-bin", "opera", "teams-for-linux"};
constexpr std::array<std::string_view, 3> geckoNames = {"firefox", "firefox-esr", "firefox-bin"};

std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

/// A number from the process's status ("Uid:" gives the real user id,
/// "PPid:" the parent); none when unreadable.
std::optional<unsigned long> statusField(const std::string& statusPath, std::string_view field) {
  std::ifstream file(statusPath);
  std::string line;
  while (std::getline(file, line)) {
    if (line.compare(0, field.size(), field) != 0) continue;
    try {
      return std::stoul(line.substr(field.size()));
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

/// Calls `visit` with each NUL-separated entry of a /proc file (an
/// environment, a command line), at most `limit` bytes of them, until it
/// answers true; whether one did. Read entry by entry: no buffer of the
/// limit's size for every process looked at.
template <typename Visit>
bool anyEntry(const std::string& path, std::size_t limit, Visit visit) {
  std::ifstream file(path, std::ios::binary);
  std::string entry;
  for (std::size_t read = 0; read < limit && std::getline(file, entry, '\0'); read += entry.size() + 1) {
    if (visit(entry)) return true;
  }
  return false;
}

/// DBUS_SESSION_BUS_ADDRESS from the process's environment; empty when
/// absent or unreadable (another user's).
std::string busAddressOf(const std::string& environPath) {
  constexpr std::string_view key = "DBUS_SESSION_BUS_ADDRESS=";
  std::string bus;
  anyEntry(environPath, 1 << 20, [&](const std::string& entry) {
    if (entry.compare(0, key.size(), key) != 0) return false;
    bus = entry.substr(key.size());
    return true;
  });
  return bus;
}

/// The session bus a process was started on. Chromium writes its process
/// title over its environment, so where the process's own says nothing, its
/// launcher's (or that one's launcher's) tells.
std::string sessionBusOf(const std::string& procRoot, const std::string& base) {
  constexpr int maxAncestors = 16;
  std::string at = base;
  for (int step = 0; step <= maxAncestors; ++step) {
    std::string bus = busAddressOf(at + "/environ");
    if (!bus.empty()) return bus;
    std::optional<unsigned long> parent = statusField(at + "/status", "PPid:");
    if (!parent || *parent <= 1) return "";
    at = procRoot + "/" + std::to_string(*parent);
  }
  return "";
}

bool belongsTo(const std::string& procRoot, const std::string& base, const SessionOwner& owner) {
  std::optional<unsigned long> uid = statusField(base + "/status", "Uid:");
  if (!uid || *uid != owner.uid) return false;
  if (owner.busAddress.empty()) return true;
  std::string bus = sessionBusOf(procRoot, base);
  return bus.empty() || bus == owner.busAddress;
}

/// Chromium's helpers (renderers, GPU, zygote) carry --type= in their
/// command line, Firefox's -contentproc.
bool isHelper(const std::string& cmdlinePath) {
  return anyEntry(cmdlinePath, 1 << 16, [](const std::string& argument) {
    return argument.find("--type=") != std::string::npos || argument.find("-contentproc") != std::string::npos;
  });
}

}  // namespace

SessionOwner SessionOwner::current() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return {static_cast<unsigned>(::getuid()), bus ? bus : ""};
}

std::vector<BrowserProcess> runningBrowsers(const std::string& procRoot, const std::optional<SessionOwner>& owner) {
  return BrowserScan(procRoot, 0).running(owner, 0);
}

std::vector<BrowserProcess> BrowserScan::running(const std::optional<SessionOwner>& owner, double now) {
  std::vector<BrowserProcess> browsers;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot_.c_str()), ::closedir);
  if (!dir) return browsers;
  std::unordered_map<Pid, double> stillRunning;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    auto pid = static_cast<Pid>(std::stol(std::string(name)));
    if (auto known = noBrowserSince_.find(pid); known != noBrowserSince_.end() && now - known->second < recheckSeconds_) {
      stillRunning.insert(*known);
      continue;
    }
    std::string base = procRoot_ + "/" + std::string(name);
    std::string comm = firstLine(base + "/comm");
    bool known = false, gecko = false;
    for (std::string_view browser : browserNames) known = known || comm == browser;
    for (std::string_view browser : geckoNames) gecko = gecko || comm == browser;
    // A helper stays one, as does another user's or session's browser.
    if (!(known || gecko) || isHelper(base + "/cmdline") || (owner && !belongsTo(procRoot_, base, *owner))) {
      stillRunning.emplace(pid, now);
      continue;
    }
    browsers.push_back({pid, comm, gecko});
  }
  noBrowserSince_ = std::move(stillRunning);
  return browsers;
}

}  // namespace quorvel::platform::linuxdesktop
