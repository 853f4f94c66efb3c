#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// A running browser whose web content the accessibility interface can
/// show: its main process, not a helper.
struct BrowserProcess {
  Pid pid;
  std::string name;  // the kernel's short name, e.g. "chromium"
  /// Firefox watches the accessibility bus's switch while it runs and joins
  /// when it is turned on; the Chromium family reads it only at start.
  bool joinsWhenSwitchedOn = false;
};

/// Whose processes count: this user's, on this session bus.
struct SessionOwner {
  unsigned uid = 0;
  std::string busAddress;  // DBUS_SESSION_BUS_ADDRESS; empty when unknown
  static SessionOwner current();
};

/// The browsers' main processes under `procRoot` (normally /proc); with
/// `owner`, only that user's, and only those whose session bus is the
/// owner's where both are known (another session's browser can never join
/// this accessibility desktop).
std::vector<BrowserProcess> runningBrowsers(const std::string& procRoot = "/proc",
                                            const std::optional<SessionOwner>& owner = std::nullopt);

/// runningBrowsers made again and again at little cost: a process found to
/// be no browser of ours (another program, a helper, another session's) is
/// not looked at again for
/// `recheckSeconds` (a launcher that becomes a browser keeps its process id,
/// so it is looked at again after that). What it remembers is bounded by the
/// processes running.
class BrowserScan {
 public:
  explicit BrowserScan(std::string procRoot = "/proc", double recheckSeconds = 10)
      : procRoot_(std::move(procRoot)), recheckSeconds_(recheckSeconds) {}
  std::vector<BrowserProcess> running(const std::optional<SessionOwner>& owner, double now);

 private:
  std::string procRoot_;
  double recheckSeconds_;
  std::unordered_map<Pid, double> noBrowserSince_;  // when its name was read
};

}  // namespace quorvel::platform::linuxdesktop
