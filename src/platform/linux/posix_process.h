#pragma once

#include "platform/process.h"

namespace quorvel::platform::linuxdesktop {

/// This process on a POSIX system; termination requests arrive through the
/// GLib main loop.
class PosixProcess : public Process {
 public:
  Pid parentProcessId() override;
  ProcessProbe probe(Pid pid) override;
  void exit(int status) override;
  std::string executablePath(Pid pid) override;
  void onTerminationRequest(std::function<void()> handler) override;
  /// On the main thread: what a termination signal does (exit 0 when nobody
  /// asked for termination requests).
  void terminate();

 private:
  std::function<void()> terminationHandler_;
};

}  // namespace quorvel::platform::linuxdesktop
