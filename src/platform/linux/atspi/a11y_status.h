#pragma once

#include <optional>

namespace quorvel::platform::linuxdesktop {

/// The session's accessibility switch: property IsEnabled of org.a11y.Status
/// on org.a11y.Bus, a persistent user setting on real desktops.
class A11yStatus {
 public:
  /// No value when the session bus or the accessibility bus does not answer.
  std::optional<bool> isEnabled();
  bool setEnabled(bool enabled);
};

}  // namespace quorvel::platform::linuxdesktop
