#pragma once

#include <string_view>

#include "platform/linux/pulse_audio.h"
#include "platform/linux/window_system.h"
#include "platform/workspace.h"

namespace quorvel::platform::linuxdesktop {

/// Whether a process of this kernel name (/proc/PID/comm) is one of the
/// desktop's portals, whose windows are the desktop's own dialogs.
bool isDesktopPortal(std::string_view commandName);

/// The running applications from the accessibility desktop; a process the
/// sound server knows is also found by its pid there, with its name. The
/// frontmost application is the one owning the window system's active
/// window.
class LinuxWorkspace : public Workspace {
 public:
  LinuxWorkspace(Workspace& desktop, PulseAudioObjects& sound, WindowSystem& windows)
      : desktop_(desktop), sound_(sound), windows_(windows) {}

  std::vector<RunningApplication> runningApplications() override { return desktop_.runningApplications(); }
  std::optional<RunningApplication> applicationWithPid(Pid pid) override;
  std::optional<RunningApplication> frontmostApplication() override;
  bool activate(Pid pid) override { return windows_.activate(pid); }

 private:
  Workspace& desktop_;
  PulseAudioObjects& sound_;
  WindowSystem& windows_;
};

}  // namespace quorvel::platform::linuxdesktop
