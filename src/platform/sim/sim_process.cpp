#include "platform/sim/sim_process.h"

namespace quorvel::sim {

platform::Pid SimProcess::parentProcessId() {
  platform::Pid parent = real_ ? real_->parentProcessId() : parentPid;
  if (!parentEnded) return parent;
  return parent == 1 ? -1 : 1;  // re-parented: any other id
}

platform::ProcessProbe SimProcess::probe(platform::Pid pid) {
  auto found = probes.find(pid);
  if (found != probes.end()) return found->second;
  return real_ ? real_->probe(pid) : platform::ProcessProbe::NoSuchProcess;
}

void SimProcess::exit(int status) {
  exitStatus = status;
  if (real_) real_->exit(status);
  runLoop_.quit();
}

std::string SimProcess::executablePath(platform::Pid pid) {
  if (!executablePaths) return {};
  auto found = executablePaths->find(pid);
  return found == executablePaths->end() ? std::string() : found->second;
}

void SimProcess::onTerminationRequest(std::function<void()> handler) {
  terminationHandler_ = handler;
  if (real_) real_->onTerminationRequest(std::move(handler));
}

void SimProcess::requestTermination() {
  if (terminationHandler_) terminationHandler_();
}

}  // namespace quorvel::sim
