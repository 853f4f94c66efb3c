#pragma once

#include <memory>
#include <string>

#include "observer/environment.h"
#include "platform/platform_factory.h"
#include "platform/sim/memory_streams.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_workspace.h"
#include "platform/sim/sim_world.h"
#include "platform/sim/virtual_run_loop.h"

namespace quorvel::sim {

/// The in-memory desktop for the real binary: the description named by
/// QUORVEL_SIM on GLib's main loop in real time, real standard streams, the
/// real parent (which the timeline may end), and a journal of attribute
/// writes in the file named by QUORVEL_SIM_JOURNAL.
std::unique_ptr<platform::PlatformInstance> createSimPlatform(const Environment& env,
                                                              std::string& error);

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
