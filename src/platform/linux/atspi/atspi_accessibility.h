#pragma once

#include <atspi/atspi.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/linux/atspi/a11y_status.h"
#include "platform/linux/atspi/accessibility_switch.h"
#include "platform/linux/atspi/atspi_session.h"
#include "platform/linux/atspi/browser_advice.h"
#include "platform/linux/atspi/mirrored_reads.h"
#include "platform/linux/atspi/request_budget.h"
#include "platform/linux/atspi/window_placement.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

/// The accessibility interface on AT-SPI2 (libatspi), answering in the
/// platform's attributes and roles (docs/linux-accessibility.md has the
/// table). A facade over its concerns: the session on the bus
/// (AtspiSession), what people are told about browsers (BrowserAdvice), the
/// waits of the passes (RequestBudget), the reads and their mirror
/// (MirroredReads), and the session's accessibility setting.
class AtspiAccessibility : public Accessibility {
 public:
  /// `hint` receives one line for people when no accessibility bus answers.
  /// With `mirror`, the elements of a watched application are read from a
  /// mirror kept fresh by its events (see TreeMirror).
  AtspiAccessibility(std::function<void(const std::string&)> hint, bool mirror);

  bool isProcessTrusted() override { return session_.isProcessTrusted(); }
  std::optional<Unavailable> unavailable() override { return session_.unavailable(); }
  Element systemWideElement() override;
  Element applicationElement(Pid pid) override;
  void setMessagingTimeout(float seconds) override;
  std::optional<AttributeValue> copyAttributeValue(const Element& element, Attribute attribute) override;
  bool setAttributeValue(const Element& element, Attribute attribute, const AttributeValue& value) override;
  std::optional<bool> isAttributeSettable(const Element& element, Attribute attribute) override;
  std::unique_ptr<NotificationObserver> createObserver(Pid pid, NotificationCallback callback) override;
  void watchTokens(const std::vector<std::string>& tokens) override { reads_.watchTokens(tokens); }
  void keepFresh(const std::vector<Element>& elements) override;
  void walksEveryPass(Pid pid) override;
  std::optional<std::uint64_t> subtreeStamp(const Element& element) override;
  void passStarted() override;
  void passEnded() override;
  void abandonReads() override;
  /// libatspi serves the bus in nested dispatches while it waits, and re-registers its listeners
  /// each time the registry comes back: a registry that cannot start keeps it there.
  bool mayHoldTheMainThread() override { return true; }
  void restoreSettingsNow() override;

  /// Connects to the accessibility bus once; false when none answers.
  bool ready() { return session_.ready(); }
  /// The applications on the desktop (kept between passes).
  const std::vector<DesktopApplications::Entry>& applications() { return session_.applications().list(); }
  const std::vector<DesktopApplications::Entry>& applicationsNow();
  void checkBrowsersOffTheBus() { advice_.checkBrowsersOffTheBus(); }
  const std::vector<BrowserProcess>& browsersThatJoinLater() { return advice_.browsersThatJoinLater(); }
  GObjectOwned<AtspiAccessible> findApplication(Pid pid) { return session_.findApplication(pid); }
  /// Where the session-wide focus lives: the process of the active window.
  void setFrontmostPid(std::function<std::optional<Pid>()> frontmostPid) { frontmostPid_ = std::move(frontmostPid); }

 private:
  std::optional<AttributeValue> focusedElement();
  std::vector<BrowserAdvice::Listed> listed();

  AtspiSession session_;
  BrowserScan browserScan_;
  BrowserAdvice advice_;
  RequestBudget budget_;
  A11yStatus status_;
  AccessibilitySwitch switch_;
  std::atomic<int> owedSwitch_{-1};  // what restoreSettingsNow puts back: -1 nothing, else 0 or 1
  WindowPlacement placement_;
  ReadContext context_;
  std::atomic<bool> abandoned_{false};
  MirroredReads reads_;
  std::function<std::optional<Pid>()> frontmostPid_;
};

}  // namespace quorvel::platform::linuxdesktop
