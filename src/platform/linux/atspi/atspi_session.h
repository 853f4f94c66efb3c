#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi/atspi_applications.h"
#include "platform/linux/glib_owned.h"
#include "platform/pid.h"
#include "platform/unavailable.h"

namespace quorvel::platform::linuxdesktop {

/// This process on the accessibility bus: whether it is connected and the
/// registry answers, why not (told to people once, in our words), and the
/// applications on the desktop.
class AtspiSession {
 public:
  /// `hint` receives one line for people when no accessibility bus answers.
  explicit AtspiSession(std::function<void(const std::string&)> hint) : hint_(std::move(hint)) {}

  /// Connects to the accessibility bus once; false while none answers (the
  /// registry is asked at most once a second).
  bool ready();
  /// Whether the desktop answers; tells people why not, once.
  bool isProcessTrusted();
  /// No session bus at all (not a permission the user can grant).
  std::optional<Unavailable> unavailable();

  /// The applications on the desktop (kept between passes).
  DesktopApplications& applications() { return applications_; }
  /// The accessible application with this process id, or null.
  GObjectOwned<AtspiAccessible> findApplication(Pid pid) { return applications_.find(pid); }
  /// The bounds of the registry's own question (the messaging timeout).
  void setWait(int milliseconds) { waitMs_ = milliseconds; }

 private:
  bool registryAnswers();

  std::function<void(const std::string&)> hint_;
  int initResult_ = -1;
  bool registryAnswered_ = false;
  double registryAskedAt_ = -1;
  bool untrustedTold_ = false;
  int waitMs_ = 1000;
  DesktopApplications applications_;
};

}  // namespace quorvel::platform::linuxdesktop
