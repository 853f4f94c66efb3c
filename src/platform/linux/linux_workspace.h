#pragma once

#include "platform/linux/atspi_workspace.h"
#include "platform/linux/pulse_audio.h"
#include "platform/linux/x11_desktop.h"

namespace quorvel::platform::linuxdesktop {

/// The running applications from the accessibility desktop; a process the
/// sound server knows is also found by its pid there, with its name. The
/// frontmost application is the one owning the window manager's active
/// window.
class LinuxWorkspace : public Workspace {
 public:
  LinuxWorkspace(AtspiWorkspace& desktop, PulseAudioObjects& sound, X11Desktop& windows)
      : desktop_(desktop), sound_(sound), windows_(windows) {}

  std::vector<RunningApplication> runningApplications() override { return desktop_.runningApplications(); }
  std::optional<RunningApplication> applicationWithPid(Pid pid) override;
  std::optional<RunningApplication> frontmostApplication() override;
  bool activate(Pid pid) override { return windows_.activate(pid); }

 private:
  AtspiWorkspace& desktop_;
  PulseAudioObjects& sound_;
  X11Desktop& windows_;
};

}  // namespace quorvel::platform::linuxdesktop
