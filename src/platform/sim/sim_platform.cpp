#include "platform/sim/sim_platform.h"

#include "platform/sim/sim_paste.h"

namespace quorvel::sim {

void connectDesktop(SimDesktop& desktop, platform::RunLoop& runLoop,
                    std::function<void(double)> spendTime) {
  desktop.spendTime = std::move(spendTime);
  desktop.deliver = [&runLoop](std::function<void()> task) { runLoop.post(std::move(task)); };
}

SimTestPlatform::SimTestPlatform(std::unique_ptr<SimWorld> loaded)
    : world(std::move(loaded)),
      desktop(world->desktop),
      accessibility(world->desktop),
      workspace(world->desktop, runLoop),
      platform_{accessibility, workspace,      world->audio, world->keyboard, world->keyboard,
                world->clipboard, process, runLoop, streams, "sim"} {
  connectDesktop(desktop, runLoop, [this](double seconds) { runLoop.spend(seconds); });
  connectPasting(*world);
  process.executablePaths = &world->audio.executablePaths;
}

void SimTestPlatform::startTimeline() {
  scheduleTimeline(*world, process, runLoop,
                   [this](const std::string& problem) { timelineProblems.push_back(problem); });
}

}  // namespace quorvel::sim
