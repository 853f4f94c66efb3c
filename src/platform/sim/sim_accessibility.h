#pragma once

#include "platform/accessibility.h"
#include "platform/sim/sim_desktop.h"

namespace quorvel::sim {

/// The accessibility interface over the in-memory desktop.
class SimAccessibility : public platform::Accessibility {
 public:
  explicit SimAccessibility(SimDesktop& desktop) : desktop_(desktop) {}

  bool isProcessTrusted() override { return desktop_.trusted; }
  platform::Element systemWideElement() override { return elementOf(desktop_.systemWide); }
  platform::Element applicationElement(platform::Pid pid) override {
    return elementOf(desktop_.applicationNode(pid));
  }
  void setMessagingTimeout(float seconds) override { desktop_.messagingTimeout = seconds; }
  std::optional<platform::AttributeValue> copyAttributeValue(const platform::Element& element,
                                                             std::string_view attribute) override {
    return desktop_.read(element, attribute);
  }
  bool setAttributeValue(const platform::Element& element, std::string_view attribute,
                         const platform::AttributeValue& value) override {
    return desktop_.write(element, attribute, value);
  }
  std::optional<bool> isAttributeSettable(const platform::Element& element,
                                          std::string_view attribute) override {
    return desktop_.isSettable(element, attribute);
  }
  std::unique_ptr<platform::NotificationObserver> createObserver(
      platform::Pid pid, platform::NotificationCallback callback) override;

 private:
  SimDesktop& desktop_;
};

}  // namespace quorvel::sim
