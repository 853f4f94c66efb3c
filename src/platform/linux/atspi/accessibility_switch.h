#pragma once

#include <functional>
#include <optional>
#include <set>

#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// The session-wide accessibility switch seen as the per-application
/// EnhancedUserInterface switch the logic writes: the first write for an
/// application switches it on (remembering the session's value before the
/// first change); the second write for the same application is its restore.
/// When every application switched on has been restored, the remembered
/// value is put back, exactly once, whatever order the restores came in and
/// whatever values they carried.
class AccessibilitySwitch {
 public:
  AccessibilitySwitch(std::function<std::optional<bool>()> read, std::function<bool(bool)> write)
      : read_(std::move(read)), write_(std::move(write)) {}

  std::optional<bool> current() { return read_(); }
  /// A write of EnhancedUserInterface for the application `pid`.
  bool write(Pid pid);
  /// What the session's value is to be put back to, while it is owed.
  std::optional<bool> owed() const {
    return !switchedOn_.empty() && !putBack_ ? original_ : std::nullopt;
  }

 private:
  std::function<std::optional<bool>()> read_;
  std::function<bool(bool)> write_;
  std::optional<bool> original_;
  std::set<Pid> switchedOn_;
  std::set<Pid> restored_;
  bool putBack_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
