#pragma once

#include "platform/linux/atspi_workspace.h"
#include "platform/linux/pulse_audio.h"

namespace quorvel::platform::linuxdesktop {

/// The running applications from the accessibility desktop; a process the
/// sound server knows is also found by its pid there, with its name.
class LinuxWorkspace : public Workspace {
 public:
  LinuxWorkspace(AtspiWorkspace& desktop, PulseAudioObjects& sound) : desktop_(desktop), sound_(sound) {}

  std::vector<RunningApplication> runningApplications() override { return desktop_.runningApplications(); }
  std::optional<RunningApplication> applicationWithPid(Pid pid) override {
    if (auto known = sound_.applicationWithPid(pid)) return known;
    return desktop_.applicationWithPid(pid);
  }
  std::optional<RunningApplication> frontmostApplication() override { return desktop_.frontmostApplication(); }
  bool activate(Pid pid) override { return desktop_.activate(pid); }

 private:
  AtspiWorkspace& desktop_;
  PulseAudioObjects& sound_;
};

}  // namespace quorvel::platform::linuxdesktop
