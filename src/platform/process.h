#pragma once

#include <functional>
#include <string>

#include "platform/pid.h"

namespace quorvel::platform {

enum class ProcessProbe {
  Exists,
  NoSuchProcess,
  OtherFailure,  // for example no permission: the process may well exist
};

/// This process and its relation to others.
class Process {
 public:
  virtual ~Process() = default;
  virtual Pid parentProcessId() = 0;
  /// Signal-0 probe of another process.
  virtual ProcessProbe probe(Pid pid) = 0;
  /// Ends the process. In-memory platforms stop their run loop and return, so
  /// callers return right after calling it.
  virtual void exit(int status) = 0;
  /// The executable's path of a process, or empty text.
  virtual std::string executablePath(Pid pid) = 0;
  /// Runs the handler when the system asks the process to end (terminate,
  /// interrupt, hang-up), on a thread of its own while the main thread may be
  /// busy: the handler must be safe to call from any thread. Without a
  /// handler such a request ends the process with status 0 at once.
  virtual void onTerminationRequest(std::function<void()> handler) = 0;
};

}  // namespace quorvel::platform
