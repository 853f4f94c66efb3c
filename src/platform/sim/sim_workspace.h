#pragma once

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"

namespace quorvel::sim {

/// Running applications of the in-memory desktop.
class SimWorkspace : public platform::Workspace {
 public:
  SimWorkspace(SimDesktop& desktop, platform::RunLoop& runLoop) : desktop_(desktop), runLoop_(runLoop) {}

  std::vector<platform::RunningApplication> runningApplications() override;
  std::optional<platform::RunningApplication> applicationWithPid(platform::Pid pid) override;
  std::optional<platform::RunningApplication> frontmostApplication() override;
  bool activate(platform::Pid pid) override;

 private:
  SimDesktop& desktop_;
  platform::RunLoop& runLoop_;
};

}  // namespace quorvel::sim
