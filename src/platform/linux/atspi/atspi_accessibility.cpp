#include "platform/linux/atspi/atspi_accessibility.h"

#include <cmath>

#include "platform/linux/atspi/atspi_element.h"
#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_focus.h"
#include "platform/linux/atspi/atspi_observer.h"
#include "platform/linux/atspi/atspi_timeouts.h"
#include "platform/linux/session_kind.h"
#include "platform/roles.h"

namespace quorvel::platform::linuxdesktop {

AtspiAccessibility::AtspiAccessibility(std::function<void(const std::string&)> hint, bool mirror)
    : session_(hint),
      advice_({[] { return g_get_monotonic_time() / 1e6; },
               [this](double now) { return browserScan_.running(SessionOwner::current(), now); },
               [this] { return listed(); }, hint}),
      budget_([] { return g_get_monotonic_time(); }, setRequestTimeout),
      switch_([this] { return status_.isEnabled(); }, [this](bool on) { return status_.setEnabled(on); }),
      placement_(isWaylandSession(), isWaylandSession() ? compositorWindowsOfSession() : nullptr),
      context_{switch_,
               [this](AtspiAccessible* application) -> std::optional<std::string> {
                 for (const auto& entry : session_.applications().list()) {
                   if (entry.application.get() == application) return entry.name;
                 }
                 return std::nullopt;
               },
               placement_},
      reads_(mirror, budget_, context_, abandoned_,
             [this](const std::string& busName, bool found) { advice_.noteDocument(busName, found); }) {}

std::vector<BrowserAdvice::Listed> AtspiAccessibility::listed() {
  std::vector<BrowserAdvice::Listed> listed;
  for (const auto& entry : session_.applications().list()) {
    listed.push_back({entry.pid, busNameOf(entry.application.get()), entry.name});
  }
  return listed;
}

const std::vector<DesktopApplications::Entry>& AtspiAccessibility::applicationsNow() {
  session_.applications().relist();
  return session_.applications().list();
}

void AtspiAccessibility::setMessagingTimeout(float seconds) {
  if (!ready()) return;
  // No start-up grace (libatspi would wait up to 15 s on an application that
  // started recently): a busy application costs one timeout per pass, since
  // the rest of the pass skips it.
  gint milliseconds = static_cast<gint>(std::lround(seconds * 1000));
  session_.setWait(milliseconds);
  budget_.setWait(milliseconds);
}

void AtspiAccessibility::keepFresh(const std::vector<Element>& elements) {
  for (const Element& element : elements) {
    const AtspiElement* e = AtspiElement::of(element);
    if (e && e->kind() == AtspiElement::Kind::Accessible) reads_.keepFresh(e->accessible());
  }
}

void AtspiAccessibility::walksEveryPass(Pid pid) {
  if (!ready()) return;
  if (auto app = findApplication(pid)) reads_.mirrorApplication(busNameOf(app.get()));
}

std::optional<std::uint64_t> AtspiAccessibility::subtreeStamp(const Element& element) {
  const AtspiElement* e = AtspiElement::of(element);
  if (!e || e->kind() != AtspiElement::Kind::Accessible) return std::nullopt;
  return reads_.subtreeStamp(e->accessible());
}

void AtspiAccessibility::passStarted() {
  budget_.passStarted();
  reads_.passStarted();
}

void AtspiAccessibility::passEnded() {
  if (abandoned_) return;
  reads_.passEnded();
  // The desktop's applications too: a pass finds them as they were now.
  if (reads_.mirroring() && !abandoned_) session_.applications().refresh();
}

void AtspiAccessibility::abandonReads() {
  abandoned_ = true;
  session_.applications().freeze();
  // From another thread, while the main thread may wait on a frozen
  // application: libatspi keeps its timeouts in plain ints read when a request
  // starts, so the requests after the one in flight fail at once.
  abandonRequests();
}

Element AtspiAccessibility::systemWideElement() { return AtspiElement::systemWide(); }

Element AtspiAccessibility::applicationElement(Pid pid) {
  if (!ready()) return AtspiElement::missingApplication(pid);
  GObjectOwned<AtspiAccessible> app = findApplication(pid);
  // An application libatspi has let go of (it left the bus) has no connection.
  if (!app || !ATSPI_OBJECT(app.get())->app) return AtspiElement::missingApplication(pid);
  // Names and descriptions change as the page changes; keep only what does
  // not. States stay cached: libatspi reads them while it handles the
  // browser's AddAccessible signals, and without the cache that read is a
  // request made inside the dispatch of another, which deadlocks libdbus.
  atspi_accessible_set_cache_mask(
      app.get(),
      static_cast<AtspiCache>(ATSPI_CACHE_PARENT | ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES | ATSPI_CACHE_STATES));
  return AtspiElement::adopt(app.release(), pid);
}

std::optional<AttributeValue> AtspiAccessibility::copyAttributeValue(const Element& element,
                                                                     Attribute attribute) {
  if (abandoned_) return std::nullopt;
  const AtspiElement* e = AtspiElement::of(element);
  if (!e) return std::nullopt;
  switch (e->kind()) {
    case AtspiElement::Kind::TextRun:
      if (attribute == Attribute::Role) return AttributeValue(std::string(roles::staticText));
      if (attribute == Attribute::RoleDescription) return AttributeValue(std::string("text"));
      if (attribute == Attribute::Value) return AttributeValue(e->text());
      if (attribute == Attribute::Children) return AttributeValue(ElementList{});
      return std::nullopt;
    case AtspiElement::Kind::Accessible:
      return reads_.read(e->accessible(), attribute);
    case AtspiElement::Kind::SystemWide:
      if (attribute == Attribute::FocusedElement) return focusedElement();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<AttributeValue> AtspiAccessibility::focusedElement() {
  std::optional<Pid> pid = frontmostPid_ ? frontmostPid_() : std::nullopt;
  if (!pid || !ready()) return std::nullopt;
  auto app = findApplication(*pid);
  if (!app) return std::nullopt;
  GObjectOwned<AtspiAccessible> focused = focusedAccessible(app.get());
  if (!focused) return std::nullopt;
  return AttributeValue(AtspiElement::adopt(focused.release(), pid));
}

bool AtspiAccessibility::setAttributeValue(const Element& element, Attribute attribute,
                                           const AttributeValue& value) {
  const AtspiElement* e = AtspiElement::of(element);
  const bool* flag = std::get_if<bool>(&value);
  if (!e || !flag || !e->applicationPid()) return false;
  if (attribute == Attribute::ManualAccessibility) {
    // Asking an application for its attributes makes Chromium expose its web
    // content; there is no way to switch that off again.
    if (!*flag || e->kind() != AtspiElement::Kind::Accessible) return false;
    ErrorSink sink;
    GHashTableOwned attributes(atspi_accessible_get_attributes(e->accessible(), sink.out()));
    return !sink.failed();
  }
  if (attribute == Attribute::EnhancedUserInterface) {
    bool written = switch_.write(*e->applicationPid());
    std::optional<bool> owed = switch_.owed();
    owedSwitch_ = owed ? int(*owed) : -1;
    return written;
  }
  return false;
}

void AtspiAccessibility::restoreSettingsNow() {
  // The session bus connection is safe to use from any thread; the switch's
  // own records stay with the main thread.
  int owed = owedSwitch_.exchange(-1);
  if (owed >= 0) status_.setEnabled(owed == 1);
}

std::optional<bool> AtspiAccessibility::isAttributeSettable(const Element& element, Attribute attribute) {
  const AtspiElement* e = AtspiElement::of(element);
  if (!e || e->kind() != AtspiElement::Kind::Accessible || attribute != Attribute::Value) return std::nullopt;
  auto states = adoptObject(atspi_accessible_get_state_set(e->accessible()));
  if (!states) return std::nullopt;
  return static_cast<bool>(atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE));
}

std::unique_ptr<NotificationObserver> AtspiAccessibility::createObserver(Pid pid, NotificationCallback callback) {
  if (!ready()) return nullptr;
  auto app = findApplication(pid);
  if (!app) return nullptr;
  std::string busName = busNameOf(app.get());
  // Someone keeps watching this application: from now on its elements are
  // served from a mirror that its events keep fresh.
  reads_.mirrorApplication(busName);
  return std::make_unique<AtspiObserver>(std::move(busName), std::move(callback));
}

}  // namespace quorvel::platform::linuxdesktop
