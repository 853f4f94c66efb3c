#pragma once

#include <functional>
#include <map>
#include <optional>

#include "platform/process.h"
#include "platform/run_loop.h"

namespace quorvel::sim {

/// The process as the in-memory desktop plays it: a scripted parent that can
/// end, and an exit that stops the run loop instead of the process. Given a
/// real process, it answers for real and only the parent's end is scripted.
class SimProcess : public platform::Process {
 public:
  SimProcess(platform::RunLoop& runLoop, platform::Process* real = nullptr)
      : runLoop_(runLoop), real_(real) {}

  platform::Pid parentProcessId() override;
  platform::ProcessProbe probe(platform::Pid pid) override;
  void exit(int status) override;
  std::string executablePath(platform::Pid pid) override;
  void onTerminationRequest(std::function<void()> handler) override;

  /// As if the system asked the process to end.
  void requestTermination();
  void endParent() { parentEnded = true; }

  platform::Pid parentPid = 4242;
  bool parentEnded = false;
  std::optional<int> exitStatus;
  std::map<platform::Pid, platform::ProcessProbe> probes;  // others: no such process
  /// Executable paths by pid; nothing else answers (not even a real process).
  const std::map<platform::Pid, std::string>* executablePaths = nullptr;

 private:
  platform::RunLoop& runLoop_;
  platform::Process* real_;
  std::function<void()> terminationHandler_;
};

}  // namespace quorvel::sim
