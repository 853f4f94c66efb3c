#pragma once

#include <string>
#include <vector>

#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// A running browser of the Chromium family (the ones whose web content the
/// accessibility interface can show): its main process, not a helper.
struct BrowserProcess {
  Pid pid;
  std::string name;  // the kernel's short name, e.g. "chromium"
};

/// The browsers' main processes under `procRoot` (normally /proc).
std::vector<BrowserProcess> runningBrowsers(const std::string& procRoot = "/proc");

}  // namespace quorvel::platform::linuxdesktop
