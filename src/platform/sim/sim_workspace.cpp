#include "platform/sim/sim_workspace.h"

namespace quorvel::sim {
namespace {

platform::RunningApplication describe(const Node& app) {
  return {app.application->localizedName, app.pid, app.application->bundleIdentifier,
          app.application->bundlePath};
}

}  // namespace

std::vector<platform::RunningApplication> SimWorkspace::runningApplications() {
  std::vector<platform::RunningApplication> list;
  for (const auto& app : desktop_.applications) {
    if (app->alive) list.push_back(describe(*app));
  }
  return list;
}

std::optional<platform::RunningApplication> SimWorkspace::applicationWithPid(platform::Pid pid) {
  auto app = desktop_.applicationByPid(pid);
  if (!app) return std::nullopt;
  return describe(*app);
}

std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication() {
  if (desktop_.frontmostPid == 0) return std::nullopt;
  return applicationWithPid(desktop_.frontmostPid);
}

bool SimWorkspace::activate(platform::Pid pid) {
  auto app = desktop_.applicationByPid(pid);
  if (!app || app->application->refusesActivation) return false;
  double delay = app->application->activationDelay;
  if (delay <= 0) {
    desktop_.frontmostPid = pid;
  } else {
    SimDesktop* desktop = &desktop_;
    runLoop_.postAfter(delay, [desktop, pid] {
      if (desktop->applicationByPid(pid)) desktop->frontmostPid = pid;
    });
  }
  return true;
}

}  // namespace quorvel::sim
