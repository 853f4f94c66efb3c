#pragma once

#include <functional>
#include <mutex>

#include "platform/process.h"

namespace quorvel::platform::linuxdesktop {

/// This process on a POSIX system; termination signals are taken by a thread
/// of its own, so they are heard while the main thread waits on a peer.
class PosixProcess : public Process {
 public:
  /// Takes the termination signals away from every thread of the process
  /// (construct it before any thread starts) and waits for them on its own.
  PosixProcess();
  Pid parentProcessId() override;
  ProcessProbe probe(Pid pid) override;
  void exit(int status) override;
  std::string executablePath(Pid pid) override;
  void onTerminationRequest(std::function<void()> handler) override;
  /// What a termination signal does, from any thread (exit 0 when nobody
  /// asked for termination requests).
  void terminate();

 private:
  void signalled();

  std::mutex mutex_;
  std::function<void()> terminationHandler_;
};

}  // namespace quorvel::platform::linuxdesktop
