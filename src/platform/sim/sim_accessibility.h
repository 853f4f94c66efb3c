#pragma once

#include <set>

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
                                                             platform::Attribute attribute) override {
    return desktop_.read(element, attribute);
  }
  bool setAttributeValue(const platform::Element& element, platform::Attribute attribute,
                         const platform::AttributeValue& value) override {
    return desktop_.write(element, attribute, value);
  }
  std::optional<bool> isAttributeSettable(const platform::Element& element,
                                          platform::Attribute attribute) override {
    return desktop_.isSettable(element, attribute);
  }
  std::unique_ptr<platform::NotificationObserver> createObserver(
      platform::Pid pid, platform::NotificationCallback callback) override;

  /// The elements the logic last asked to keep fresh (a hint the in-memory
  /// desktop needs not act on; kept so that tests can see it).
  void keepFresh(const std::vector<platform::Element>& elements) override { keptFresh = elements; }
  std::vector<platform::Element> keptFresh;
  void walksEveryPass(platform::Pid pid) override { walkedEveryPass.insert(pid); }
  std::set<platform::Pid> walkedEveryPass;
  /// Off by default. When set, every element's subtree stamp is this one
  /// number, which a test changes with the desktop (walks then reuse what
  /// they found while it stays the same).
  std::optional<std::uint64_t> stamps;
  std::optional<std::uint64_t> subtreeStamp(const platform::Element&) override { return stamps; }

 private:
  SimDesktop& desktop_;
};

}  // namespace quorvel::sim
