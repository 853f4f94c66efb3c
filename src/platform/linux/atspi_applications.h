#pragma once

#include <atspi/atspi.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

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
    AtspiAccessible* application;  // held by the list
    std::optional<std::string> name;
  };

  DesktopApplications() = default;
  DesktopApplications(const DesktopApplications&) = delete;
  DesktopApplications& operator=(const DesktopApplications&) = delete;
  ~DesktopApplications() { drop(); }

  const std::vector<Entry>& list();
  /// From now on list() answers from what it has, asking nobody (the process
  /// is ending).
  void freeze() { frozen_ = true; }
  /// The application of a process, with a new reference, or null.
  AtspiAccessible* find(Pid pid);

 private:
  void drop();

  static constexpr double maxAgeSeconds = 3.0;
  std::vector<Entry> entries_;
  std::atomic<bool> frozen_{false};
  int count_ = -1;
  double listedAt_ = 0;
  double checkedAt_ = 0;
};

}  // namespace quorvel::platform::linuxdesktop
