#include "accessibility/enhanced_accessibility.h"

namespace quorvel {

void EnhancedAccessibility::enableAccessibility(const Element& application, platform::Pid pid) {
  if (priorEnhanced.count(pid)) return;
  bool wasOn = access_.axBool(application, "AXEnhancedUserInterface").value_or(false);
  // Recorded before writing, so a process whose writes fail is not tried again.
  priorEnhanced.emplace(pid, wasOn);
  auto& ax = access_.platform();
  ax.setAttributeValue(application, "AXManualAccessibility", true);
  ax.setAttributeValue(application, "AXEnhancedUserInterface", true);
}

void EnhancedAccessibility::revertAccessibilityState() {
  if (didCleanup) return;
  didCleanup = true;
  auto& ax = access_.platform();
  for (const auto& [pid, wasOn] : priorEnhanced) {
    Element application = ax.applicationElement(pid);
    ax.setAttributeValue(application, "AXManualAccessibility", false);
    ax.setAttributeValue(application, "AXEnhancedUserInterface", wasOn);
  }
}

}  // namespace quorvel
