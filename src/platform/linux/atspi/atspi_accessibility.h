#pragma once

#include <atspi/atspi.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/accessibility.h"
#include "platform/linux/atspi/a11y_status.h"
#include "platform/linux/atspi/atspi_applications.h"
#include "platform/linux/atspi/browser_processes.h"
#include "platform/linux/atspi/accessibility_switch.h"
#include "platform/linux/glib_owned.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/atspi/tree_mirror.h"
#include "platform/linux/atspi/window_placement.h"

namespace quorvel::platform::linuxdesktop {

/// The accessibility interface on AT-SPI2 (libatspi), answering in the
/// attribute names and roles of the macOS interface the logic was written for
/// (docs/linux-accessibility.md has the table).
class AtspiAccessibility : public Accessibility {
 public:
  /// `hint` receives one line for people when no accessibility bus answers.
  /// With `mirror`, the elements of a watched application are read from a
  /// mirror kept fresh by its events (see TreeMirror).
  AtspiAccessibility(std::function<void(const std::string&)> hint, bool mirror);
  ~AtspiAccessibility() override;

  bool isProcessTrusted() override;
  std::optional<Unavailable> unavailable() override;
  Element systemWideElement() override;
  Element applicationElement(Pid pid) override;
  void setMessagingTimeout(float seconds) override;
  std::optional<AttributeValue> copyAttributeValue(const Element& element, Attribute attribute) override;
  bool setAttributeValue(const Element& element, Attribute attribute, const AttributeValue& value) override;
  std::optional<bool> isAttributeSettable(const Element& element, Attribute attribute) override;
  std::unique_ptr<NotificationObserver> createObserver(Pid pid, NotificationCallback callback) override;
  void watchTokens(const std::vector<std::string>& tokens) override;
  void keepFresh(const std::vector<Element>& elements) override;
  std::optional<std::uint64_t> subtreeStamp(const Element& element) override;
  void passStarted() override;
  void passEnded() override;
  void abandonReads() override;
  /// libatspi serves the bus in nested dispatches while it waits, and re-registers its listeners
  /// each time the registry comes back: a registry that cannot start keeps it there.
  bool mayHoldTheMainThread() override { return true; }
  void restoreSettingsNow() override;

  /// Connects to the accessibility bus once; false when none answers.
  bool ready();
  /// The applications on the desktop (kept between passes).
  const std::vector<DesktopApplications::Entry>& applications() { return applications_.list(); }
  const std::vector<DesktopApplications::Entry>& applicationsNow() {
    applications_.relist();
    return applications_.list();
  }
  /// Tells people once about a browser that has run for a while without being
  /// on the accessibility desktop (it was started with accessibility off).
  void checkBrowsersOffTheBus();
  /// Browsers of this session that are not on the desktop but join it once
  /// accessibility is switched on (Firefox), looked for at most once a second.
  const std::vector<BrowserProcess>& browsersThatJoinLater();
  /// The accessible application with this process id, or null.
  GObjectOwned<AtspiAccessible> findApplication(Pid pid);
  /// Where the session-wide focus lives: the process of the active window.
  void setFrontmostPid(std::function<std::optional<Pid>()> frontmostPid) { frontmostPid_ = std::move(frontmostPid); }

  /// Attribute reads made (for cost figures).
  std::uint64_t reads = 0;
  /// The mirror's counters, when there is one.
  const TreeMirror* mirror() const { return mirror_.get(); }

 private:
  std::optional<AttributeValue> focusedElement();
  /// Makes requests of the application on `busName`, bounded as a pass
  /// bounds them: false when it was not asked (it already kept the pass
  /// waiting) or timed out now, so that it is not asked again this pass.
  bool ask(const std::string& busName, const std::function<void()>& requests);
  std::optional<AttributeValue> readOf(AtspiAccessible* accessible, Attribute attribute);
  /// Tells people once when an application's windows never show a document.
  void noteDocument(const std::string& busName, bool found);
  void mirrorApplication(const std::string& busName);
  bool mirrored(AtspiAccessible* accessible) const;
  std::optional<AttributeValue> readMirrored(AtspiAccessible* accessible, Attribute attribute);
  /// Reads from the application and keeps what it answered.
  std::optional<AttributeValue> readIntoMirror(AtspiAccessible* accessible, AtspiRole role, Attribute attribute);
  /// Whether reading the attribute starts the walk of a page never walked.
  bool walksNewPage(AtspiAccessible* accessible, Attribute attribute);
  /// Reads a document's elements into the mirror level by level, each
  /// level's requests sent together (atspi_prefetch.cpp); false when a wait
  /// ran out.
  bool prefetchSubtree(AtspiAccessible* root);
  /// Reads again, after a pass, what events may have missed.
  void rereadDue();
  /// Reads again, after a pass, whether each window is still open, its frame
  /// and document, and titles where an event may have been missed.
  void readWindowsAgain();
  /// Reads the new children of elements whose children changed, as their
  /// predecessors were read, before the pass the change asked for.
  void readNewChildren();
  /// A document built in place of one kept: its nearest kept ancestor's
  /// children are read again (the browser reports no change there).
  void noteNewDocument(AtspiAccessible* document);
  /// The application says the element is gone: dropped from the mirror with
  /// what is known below it.
  void forgetGone(AtspiAccessible* accessible);
  /// Lets go of the elements the mirror dropped (outside event delivery).
  void releaseDropped();
  std::vector<GObjectOwned<AtspiAccessible>> dropped_;
  void linkNewDocuments();
  static constexpr std::size_t maxNewDocuments = 8;
  static constexpr int maxDocumentDepth = 16;
  /// What the mirror holds for the read, when it may answer it.
  const std::optional<AttributeValue>* keptValue(AtspiAccessible* accessible, Attribute attribute);
  static void mirrorEvent(AtspiEvent* event, void* self);

  std::function<void(const std::string&)> hint_;
  std::function<std::optional<Pid>()> frontmostPid_;
  int initResult_ = -1;
  bool registryAnswers();
  bool registryAnswered_ = false;
  double registryAskedAt_ = -1;
  bool untrustedTold_ = false;
  struct DocumentWatch {
    double since = 0;  // first window read without a document
    bool seen = false;
    bool told = false;
  };
  std::map<std::string, DocumentWatch> documents_;  // by bus name
  double browsersFirstChecked_ = 0;
  BrowserScan browserScan_;
  std::vector<BrowserProcess> joinLater_;
  double joinLaterCheckedAt_ = -1;
  std::set<Pid> browsersTold_;
  gint timeoutMs_ = 1000;  // the messaging timeout, as last set
  std::set<std::string> unresponsive_;  // bus names that timed out in this pass
  std::atomic<bool> abandoned_{false};
  DesktopApplications applications_;
  A11yStatus status_;
  AccessibilitySwitch switch_;
  std::atomic<int> owedSwitch_{-1};  // what restoreSettingsNow puts back: -1 nothing, else 0 or 1
  bool mirrorWanted_;
  std::unique_ptr<TreeMirror> mirror_;
  std::set<std::string, std::less<>> mirroredApps_;  // bus names
  std::vector<std::string> tokens_;
  GObjectOwned<AtspiEventListener> mirrorListener_;
  SourceOwned newChildrenTimer_;
  bool newChildrenRead_ = false;  // since the last pass started
  std::vector<GObjectOwned<AtspiAccessible>> newDocuments_;  // reported, not yet linked
  std::function<std::optional<std::string>(AtspiAccessible*)> applicationName_;  // from the desktop's list
  WindowPlacement placement_{isWaylandSession(), isWaylandSession() ? compositorWindowsOfSession() : nullptr};
};


}  // namespace quorvel::platform::linuxdesktop
