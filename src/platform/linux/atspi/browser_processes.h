#pragma once

#include <optional>
#include <string>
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

}  // namespace quorvel::platform::linuxdesktop
