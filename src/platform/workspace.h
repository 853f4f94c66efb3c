#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pid.h"

namespace quorvel::platform {

struct RunningApplication {
  std::optional<std::string> localizedName;  // display name; some have none
  Pid processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> bundlePath;  // file path of the bundle, when it has one
};

/// The running applications of the session.
class Workspace {
 public:
  virtual ~Workspace() = default;
  /// Every running application, in the platform's order.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  virtual std::optional<RunningApplication> applicationWithPid(Pid pid) = 0;
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  /// Asks the application to come to the front, ignoring other applications.
  /// True when the request was accepted; the switch itself follows later.
  virtual bool activate(Pid pid) = 0;
};

}  // namespace quorvel::platform
