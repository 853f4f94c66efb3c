#pragma once

#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/workspace.h"

namespace quorvel::platform::linuxdesktop {

/// The running applications of the session as the accessibility desktop
/// lists them: display name (none when empty) and process id.
class AtspiWorkspace : public Workspace {
 public:
  explicit AtspiWorkspace(AtspiAccessibility& accessibility) : accessibility_(accessibility) {}

  std::vector<RunningApplication> runningApplications() override;
  std::optional<RunningApplication> applicationWithPid(Pid pid) override;
  /// Not known without the X11 backend yet.
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  bool activate(Pid) override { return false; }

 private:
  AtspiAccessibility& accessibility_;
};

}  // namespace quorvel::platform::linuxdesktop
