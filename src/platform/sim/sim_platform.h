#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform_instance.h"
#include "platform/sim/memory_streams.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_workspace.h"
#include "platform/sim/sim_world.h"
#include "platform/sim/virtual_run_loop.h"

namespace quorvel::sim {

/// Lets the described desktop spend time (a slow read) and deliver its
/// notifications on `runLoop`.
void connectDesktop(SimDesktop& desktop, platform::RunLoop& runLoop, std::function<void(double)> spendTime);

/// The in-memory desktop for tests and benchmarks: virtual clock, streams in
/// memory, a scripted parent, exit recorded instead of taken.
class SimTestPlatform : public platform::PlatformInstance {
 public:
  explicit SimTestPlatform(std::unique_ptr<SimWorld> world);
  platform::Platform& platform() override { return platform_; }

  /// Schedules the world's timeline relative to the clock's now.
  void startTimeline();

  VirtualRunLoop runLoop;
  MemoryStreams streams;
  SimProcess process{runLoop};
  std::unique_ptr<SimWorld> world;
  SimDesktop& desktop;
  SimAccessibility accessibility;
  SimWorkspace workspace;
  std::vector<std::string> timelineProblems;

 private:
  platform::Platform platform_;
};

}  // namespace quorvel::sim
