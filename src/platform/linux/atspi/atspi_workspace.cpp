#include "platform/linux/atspi/atspi_workspace.h"

#include <atspi/atspi.h>

namespace quorvel::platform::linuxdesktop {

std::vector<RunningApplication> AtspiWorkspace::runningApplications() {
  std::vector<RunningApplication> applications;
  if (!accessibility_.ready()) return applications;
  accessibility_.checkBrowsersOffTheBus();
  for (const auto& entry : accessibility_.applications()) {
    RunningApplication running;
    running.processIdentifier = entry.pid;
    running.localizedName = entry.name;
    applications.push_back(std::move(running));
  }
  // Firefox started while accessibility was off is not on the desktop yet,
  // but joins once the switch is on: listed here, the window search switches
  // it on (and back at the end) like every other web host.
  for (const BrowserProcess& browser : accessibility_.browsersThatJoinLater()) {
    RunningApplication running;
    running.processIdentifier = browser.pid;
    running.localizedName = "Firefox";
    applications.push_back(std::move(running));
  }
  return applications;
}

std::optional<RunningApplication> AtspiWorkspace::applicationWithPid(Pid pid) {
  for (auto& application : runningApplications()) {
    if (application.processIdentifier == pid) return application;
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
