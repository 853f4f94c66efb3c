#pragma once

#include <atspi/atspi.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// The applications on the accessibility desktop with their process ids,
/// listed again only when the desktop's count of them changes or the list is
/// a few seconds old: each pass asks for them, and listing costs a request per
/// application.
class DesktopApplications {
 public:
  struct Entry {
    Pid pid;
    GObjectOwned<AtspiAccessible> application;
    std::optional<std::string> name;
  };

  DesktopApplications() = default;
  DesktopApplications(const DesktopApplications&) = delete;
  DesktopApplications& operator=(const DesktopApplications&) = delete;

  const std::vector<Entry>& list();
  /// Looks at the desktop now (after a pass): the passes that follow within
  /// `reuseSeconds` ask nobody.
  void refresh();
  /// Lists them again now, whatever their count: one application may have
  /// gone as another came.
  void relist();
  /// From now on list() answers from what it has, asking nobody (the process
  /// is ending).
  void freeze() { frozen_ = true; }
  /// The application of a process, or null.
  GObjectOwned<AtspiAccessible> find(Pid pid);

 private:
  static constexpr double maxAgeSeconds = 3.0;
  // Longer than the time between two passes, which refresh the list after
  // them; asked several times within one pass, one look is enough.
  static constexpr double reuseSeconds = 0.5;
  void check(double now);
  std::vector<Entry> entries_;
  std::atomic<bool> frozen_{false};
  int count_ = -1;
  double listedAt_ = 0;
  double checkedAt_ = 0;
};

}  // namespace quorvel::platform::linuxdesktop
