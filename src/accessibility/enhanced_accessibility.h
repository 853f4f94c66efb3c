#pragma once

#include <map>

#include "accessibility/element_access.h"
#include "platform/pid.h"

namespace quorvel {

/// Switches on the full web-content tree of the applications the observer
/// looks into, and puts their settings back once at the end.
class EnhancedAccessibility {
 public:
  explicit EnhancedAccessibility(const ElementAccess& access) : access_(access) {}

  /// First time per process: remember EnhancedUserInterface, then write
  /// ManualAccessibility and EnhancedUserInterface true.
  void enableAccessibility(const Element& application, platform::Pid pid);
  /// Writes the remembered values back; runs at most once.
  void revertAccessibilityState();

  const std::map<platform::Pid, bool>& prior() const { return priorEnhanced; }

 private:
  const ElementAccess& access_;
  std::map<platform::Pid, bool> priorEnhanced;
  bool didCleanup = false;
};

}  // namespace quorvel
