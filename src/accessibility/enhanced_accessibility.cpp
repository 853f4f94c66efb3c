#include "accessibility/enhanced_accessibility.h"

namespace quorvel {

void EnhancedAccessibility::enableAccessibility(const Element& application, platform::Pid pid) {
  if (priorEnhanced.count(pid)) return;
  bool wasOn = access_.axBool(application, Attribute::EnhancedUserInterface).value_or(false);
  // Recorded before writing, so a process whose writes fail is not tried again.
  priorEnhanced.emplace(pid, wasOn);
  auto& ax = access_.platform();
  ax.setAttributeValue(application, Attribute::ManualAccessibility, true);
  ax.setAttributeValue(application, Attribute::EnhancedUserInterface, true);
}

void EnhancedAccessibility::revertAccessibilityState() {
  if (didCleanup) return;
  didCleanup = true;
  auto& ax = access_.platform();
  for (const auto& [pid, wasOn] : priorEnhanced) {
    Element application = ax.applicationElement(pid);
    ax.setAttributeValue(application, Attribute::ManualAccessibility, false);
    ax.setAttributeValue(application, Attribute::EnhancedUserInterface, wasOn);
  }
}

}  // namespace quorvel
