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
  return applications;
}

std::optional<RunningApplication> AtspiWorkspace::applicationWithPid(Pid pid) {
  for (auto& application : runningApplications()) {
    if (application.processIdentifier == pid) return application;
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
