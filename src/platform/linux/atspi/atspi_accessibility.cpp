#include "platform/linux/atspi/atspi_accessibility.h"

#include <gio/gio.h>

#include "platform/roles.h"

#include <cmath>
#include <tuple>

#include "platform/linux/atspi/atspi_bus_call.h"
#include "platform/linux/atspi/atspi_element.h"
#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_focus.h"
#include "platform/linux/atspi/atspi_observer.h"
#include "platform/linux/atspi/atspi_class_reads.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/atspi_roles.h"
#include "platform/linux/atspi/atspi_timeouts.h"
#include "platform/linux/atspi/browser_processes.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// New children are read this long after their parent's change, at most this
// many reads at a time.
constexpr guint newChildrenDelayMs = 10;
constexpr std::size_t maxNewChildReads = 64;

// What the mirror listens to: every change Chromium reports about what the
// logic reads, and elements going away.
constexpr const char* mirrorEventTypes[] = {
    "object:children-changed", "object:text-changed", "object:property-change", "object:attributes-changed",
    "object:text-attributes-changed", "object:state-changed:defunct", "object:state-changed:busy",
    "document:load-complete", "document:reload",
};

// The mirror's key of an element is the element itself (held while kept).
AtspiAccessible* accessibleOf(TreeMirror::NodeKey key) {
  return static_cast<AtspiAccessible*>(const_cast<void*>(key));
}

// Held while it is read again: an event served while an answer comes may
// drop it from the mirror.
GObjectOwned<AtspiAccessible> holdWhileRead(TreeMirror::NodeKey key) { return retainObject(accessibleOf(key)); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A document that (re)built its content: Chromium reports the whole new tree
// with this alone, when it switches accessibility on and after a reload.
bool documentRebuilt(std::string_view type, int detail1) {
  return startsWith(type, "document:load-complete") || startsWith(type, "document:reload") ||
         (startsWith(type, "object:state-changed:busy") && detail1 == 0);
}

}  // namespace

GObjectOwned<AtspiAccessible> AtspiAccessibility::findApplication(Pid pid) { return applications_.find(pid); }

AtspiAccessibility::AtspiAccessibility(std::function<void(const std::string&)> hint, bool mirror)
    : hint_(std::move(hint)),
      switch_([this] { return status_.isEnabled(); }, [this](bool on) { return status_.setEnabled(on); }),
      mirrorWanted_(mirror),
      applicationName_([this](AtspiAccessible* application) -> std::optional<std::string> {
        for (const auto& entry : applications_.list()) {
          if (entry.application.get() == application) return entry.name;
        }
        return std::nullopt;
      }) {}

AtspiAccessibility::~AtspiAccessibility() {
  newChildrenTimer_.reset();
  if (mirrorListener_) {
    for (const char* type : mirrorEventTypes) atspi_event_listener_deregister(mirrorListener_.get(), type, nullptr);
  }
  if (mirror_) mirror_->clear();
  releaseDropped();
}

void AtspiAccessibility::releaseDropped() {
  // Letting go may dispose an element, which sends its defunct event to the
  // listener: what that drops waits for the next call.
  std::vector<GObjectOwned<AtspiAccessible>> dropped;
  dropped.swap(dropped_);
}

void AtspiAccessibility::mirrorApplication(const std::string& busName) {
  if (!mirrorWanted_ || busName.empty()) return;
  if (!mirror_) {
    mirror_ = std::make_unique<TreeMirror>(
        TreeMirror::Settings{}, [] { return g_get_monotonic_time() / 1e6; },
        [](const Element& element) -> TreeMirror::NodeKey {
          const AtspiElement* e = AtspiElement::of(element);
          return e && e->kind() == AtspiElement::Kind::Accessible ? e->accessible() : nullptr;
        });
    // Keys are the objects themselves: held while kept, so none is reused.
    mirror_->setTokens(tokens_);
    mirror_->onKept = [](TreeMirror::NodeKey key) { g_object_ref(const_cast<void*>(key)); };
    // Not let go of here: dropping happens inside libatspi's event delivery,
    // where the last reference going would dispose the element and send a
    // new event into the mirror while it is still dropping.
    mirror_->onDropped = [this](TreeMirror::NodeKey key) {
      dropped_.push_back(adoptObject(accessibleOf(key)));
    };
    mirrorListener_ = adoptObject(atspi_event_listener_new(&AtspiAccessibility::mirrorEvent, this, nullptr));
    for (const char* type : mirrorEventTypes) atspi_event_listener_register(mirrorListener_.get(), type, nullptr);
  }
  mirroredApps_.insert(busName);
}

void AtspiAccessibility::watchTokens(const std::vector<std::string>& tokens) {
  tokens_ = tokens;
  if (mirror_) mirror_->setTokens(tokens_);
}

bool AtspiAccessibility::mirrored(AtspiAccessible* accessible) const {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->app && object->app->bus_name &&
         mirroredApps_.count(std::string_view(object->app->bus_name)) > 0;
}

void AtspiAccessibility::mirrorEvent(AtspiEvent* event, void* data) {
  auto* self = static_cast<AtspiAccessibility*>(data);
  if (event->source && event->type && self->mirror_ && self->mirrored(event->source)) {
    std::string_view type = event->type;
    if (startsWith(type, "object:children-changed:remove") && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
      if (auto* child = static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data))) self->forgetGone(child);
    }
    bool rebuilt = documentRebuilt(type, event->detail1);
    if (rebuilt && !self->mirror_->subtreeStamp(event->source)) {
      // A document we never saw: the browser built it in place of one we
      // keep (it sends no children-changed for that). Its parent is asked for
      // outside event handling, where a request cannot deadlock.
      self->noteNewDocument(event->source);
    } else if (startsWith(type, "object:state-changed:defunct") && event->detail1) {
      self->forgetGone(event->source);
    } else if (rebuilt) {
      self->mirror_->forget(event->source);
    } else {
      self->mirror_->changed(event->source, type);
    }
    bool pending = self->mirror_->childrenChangedPending() || !self->newDocuments_.empty();
    if (pending && !self->newChildrenTimer_ && !self->newChildrenRead_ && !self->abandoned_) {
      // A moment later, so that the rest of the burst is in: the change asks
      // for a pass 0.1 s after it, which then finds what is new read already.
      // Once between passes: a page that changes all the time costs no more
      // than the passes would read anyway.
      self->newChildrenTimer_.reset(g_timeout_add(newChildrenDelayMs, [](gpointer data) -> gboolean {
        auto* accessibility = static_cast<AtspiAccessibility*>(data);
        accessibility->newChildrenTimer_.ended();
        accessibility->readNewChildren();
        return G_SOURCE_REMOVE;
      }, self));
    }
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiAccessibility::forgetGone(AtspiAccessible* accessible) {
  // Only our own records change here: this runs inside libatspi's event
  // delivery, perhaps while it disposes the application the element was of.
  mirror_->forget(accessible);
}

void AtspiAccessibility::noteNewDocument(AtspiAccessible* document) {
  for (const auto& known : newDocuments_) {
    if (known.get() == document) return;
  }
  if (newDocuments_.size() < maxNewDocuments) newDocuments_.push_back(retainObject(document));
}

void AtspiAccessibility::linkNewDocuments() {
  std::vector<GObjectOwned<AtspiAccessible>> documents;
  documents.swap(newDocuments_);
  for (const auto& document : documents) {
    // The nearest kept element above it: its children are read again, so
    // that the next pass walks into the new document.
    GObjectOwned<AtspiAccessible> above = retainObject(document.get());
    for (int step = 0; step < maxDocumentDepth && above && !abandoned_; ++step) {
      GObjectOwned<AtspiAccessible> parent;
      ask(busNameOf(above.get()), [&] {
        ErrorSink sink;
        parent = adoptObject(atspi_accessible_get_parent(above.get(), sink.out()));
      });
      above = std::move(parent);
      if (above && mirror_->subtreeStamp(above.get())) {
        mirror_->changed(above.get(), "object:children-changed:add");
        break;
      }
    }
  }
}

void AtspiAccessibility::readNewChildren() {
  if (!mirror_ || abandoned_) return;
  newChildrenRead_ = true;
  linkNewDocuments();
  std::size_t budget = maxNewChildReads;
  for (auto& [key, attributes] : mirror_->childrenChangedDue()) {
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* parent = held.get();
    std::optional<AttributeValue> children = readOf(parent, Attribute::Children);
    const ElementList* list = children ? std::get_if<ElementList>(&*children) : nullptr;
    if (!list) continue;
    for (const Element& child : *list) {
      const AtspiElement* element = AtspiElement::of(child);
      if (!element || element->kind() != AtspiElement::Kind::Accessible) continue;
      AtspiAccessible* accessible = element->accessible();
      for (Attribute attribute : attributes) {
        if (budget == 0 || abandoned_) return;           // the pass reads the rest
        if (!mirror_->subtreeStamp(accessible)) break;  // dropped meanwhile
        if (keptValue(accessible, attribute)) continue;
        --budget;
        readOf(accessible, attribute);
      }
    }
  }
}

const std::optional<AttributeValue>* AtspiAccessibility::keptValue(AtspiAccessible* accessible,
                                                                   Attribute attribute) {
  std::optional<AtspiRole> role = isMirrored(attribute) ? roleOf(accessible) : std::nullopt;  // cached after the first read
  if (!role) return nullptr;
  // A window's role and title, and an application's windows, are read afresh
  // on every pass: whether a window is still open is checked with each read
  // of its role, and a page's new title is the meeting's name.
  bool shortLived = (isWindowRole(*role) || *role == ATSPI_ROLE_APPLICATION) &&
                    (attribute == Attribute::Role || attribute == Attribute::Title);
  return mirror_->find(accessible, attribute, shortLived);
}

std::optional<AttributeValue> AtspiAccessibility::readMirrored(AtspiAccessible* accessible,
                                                               Attribute attribute) {
  std::optional<AtspiRole> role = isMirrored(attribute) ? roleOf(accessible) : std::nullopt;
  if (!role) return readAccessible(accessible, attribute, switch_, applicationName_, placement_);
  if (const std::optional<AttributeValue>* value = keptValue(accessible, attribute)) return *value;
  return readIntoMirror(accessible, *role, attribute);
}

bool AtspiAccessibility::walksNewPage(AtspiAccessible* accessible, Attribute attribute) {
  if (attribute != Attribute::Children || mirror_->everRead(accessible, Attribute::Children)) return false;
  std::optional<AtspiRole> role = roleOf(accessible);
  return role && isDocumentRole(*role);
}

std::optional<AttributeValue> AtspiAccessibility::readIntoMirror(AtspiAccessible* accessible, AtspiRole role,
                                                                 Attribute attribute) {
  std::uint64_t epoch = mirror_->epoch(accessible);
  if (attribute == Attribute::Role && isWindowRole(role)) {
    // Still open: among its application's windows as read in this pass.
    ErrorSink sink;
    auto parent = adoptObject(atspi_accessible_get_parent(accessible, sink.out()));
    if (parent && roleOf(parent.get()) == ATSPI_ROLE_APPLICATION) {
      // The same list the logic reads of the application, once per pass.
      std::optional<AttributeValue> windows = readMirrored(parent.get(), Attribute::Windows);
      const ElementList* list = windows ? std::get_if<ElementList>(&*windows) : nullptr;
      if (list) {
        bool open = false;
        for (const Element& window : *list) {
          const AtspiElement* w = AtspiElement::of(window);
          open = open || (w && w->accessible() == accessible);
        }
        std::optional<AttributeValue> value;
        if (open) value = AttributeValue(std::string(axRoleFor(role)));
        mirror_->store(accessible, attribute, value, epoch);
        return value;
      }
    }
  }
  if (attribute == Attribute::ClassList || attribute == Attribute::Identifier) {
    // One request answers both.
    auto [classes, id] = readClassAndId(accessible);
    mirror_->store(accessible, Attribute::ClassList, classes, epoch);
    mirror_->store(accessible, Attribute::Identifier, id, epoch);
    return attribute == Attribute::ClassList ? classes : id;
  }
  if (attribute == Attribute::Position || attribute == Attribute::Size) {
    // One request answers both.
    FrameReading frame = placement_.frameOf(accessible, role);
    std::optional<AttributeValue> position, size;
    if (frame.position) position = AttributeValue(*frame.position);
    if (frame.size) size = AttributeValue(*frame.size);
    mirror_->store(accessible, Attribute::Position, position, epoch);
    mirror_->store(accessible, Attribute::Size, size, epoch);
    return attribute == Attribute::Position ? position : size;
  }
  unsigned timeoutsBefore = requestTimeouts;
  std::optional<AttributeValue> value = readAccessible(accessible, attribute, switch_, applicationName_, placement_);
  if (requestTimeouts != timeoutsBefore) {
    // No answer is not what the element holds: asked again later, and
    // nothing found below it meanwhile is taken for what is there.
    mirror_->touch(accessible);
    return value;
  }
  // A web document without content is one still being built (its
  // load-complete may have come before we listened): asked again each pass.
  const ElementList* children = value ? std::get_if<ElementList>(&*value) : nullptr;
  if (attribute == Attribute::Children && children && children->empty() && isDocumentRole(role)) {
    mirror_->touch(accessible);
    return value;
  }
  mirror_->store(accessible, attribute, value, epoch);
  return value;
}

bool AtspiAccessibility::ready() {
  if (initResult_ < 0) {
    // libatspi's own warnings ("Couldn't connect to accessibility bus") would
    // repeat at every attempt; the cause is told once, in our words.
    g_log_set_handler("dbind", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    initResult_ = atspi_init();
  }
  if (initResult_ != 0 && initResult_ != 1) return false;
  return registryAnswers();
}

bool AtspiAccessibility::registryAnswers() {
  if (registryAnswered_) return true;
  // libatspi builds its desktop on first use and, when the registry does not
  // answer (it could not start: no display), drops a reference it never took
  // and prints a GLib critical. Asked first, and at most once a second.
  double now = g_get_monotonic_time() / 1e6;
  if (registryAskedAt_ >= 0 && now - registryAskedAt_ < 1.0) return false;
  registryAskedAt_ = now;
  DBusConnection* bus = atspi_get_a11y_bus();
  if (!bus) return false;
  DBusMessageOwned request(dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                        "org.a11y.atspi.Accessible", "GetChildren"));
  if (!request) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusMessageOwned reply(dbus_connection_send_with_reply_and_block(bus, request.get(), timeoutMs_, &error));
  dbus_error_free(&error);
  registryAnswered_ = reply && std::string_view(dbus_message_get_signature(reply.get())) == "a(so)";
  return registryAnswered_;
}

bool AtspiAccessibility::isProcessTrusted() {
  bool reachable = false;
  if (ready()) {
    if (auto desktop = adoptObject(atspi_get_desktop(0))) {
      ErrorSink sink;
      atspi_accessible_get_child_count(desktop.get(), sink.out());
      reachable = !sink.failed();
    }
  }
  if (!reachable && hint_ && !untrustedTold_) {
    untrustedTold_ = true;
    GError* error = nullptr;
    auto session = adoptObject(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (error) g_error_free(error);
    if (!session) {
      hint_("no session bus: DBUS_SESSION_BUS_ADDRESS names none that answers; the accessibility interface "
            "is reached through the desktop session's bus, so run quorvel inside that session");
    } else if (initResult_ == 0 || initResult_ == 1) {
      hint_("the accessibility registry (at-spi2-registryd) does not answer on the accessibility bus; it cannot "
            "start where the session's display cannot be reached, so check DISPLAY or WAYLAND_DISPLAY");
    } else {
      hint_("no accessibility bus answers: switch accessibility on for the session (for example "
            "`gsettings set org.gnome.desktop.interface toolkit-accessibility true`), then start the browser");
    }
  }
  return reachable;
}

std::optional<Unavailable> AtspiAccessibility::unavailable() {
  if (ready()) return std::nullopt;
  GError* error = nullptr;
  auto session = adoptObject(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (error) g_error_free(error);
  if (session) return std::nullopt;
  return Unavailable{"no_session", "no session bus: run quorvel inside the desktop session"};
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

void AtspiAccessibility::setMessagingTimeout(float seconds) {
  if (!ready()) return;
  // No start-up grace (libatspi would wait up to 15 s on an application that
  // started recently): a busy application costs one timeout per pass, since
  // the rest of the pass skips it.
  timeoutMs_ = static_cast<gint>(std::lround(seconds * 1000));
  timeoutThresholdMicros = gint64(timeoutMs_) * 800;
  setRequestTimeout(timeoutMs_);
}

void AtspiAccessibility::keepFresh(const std::vector<Element>& elements) {
  if (!mirror_) return;
  for (const Element& element : elements) {
    const AtspiElement* e = AtspiElement::of(element);
    if (e && e->kind() == AtspiElement::Kind::Accessible && mirrored(e->accessible())) mirror_->keepFresh(e->accessible());
  }
}

std::optional<std::uint64_t> AtspiAccessibility::subtreeStamp(const Element& element) {
  const AtspiElement* e = AtspiElement::of(element);
  if (!mirror_ || !e || e->kind() != AtspiElement::Kind::Accessible || !mirrored(e->accessible())) return std::nullopt;
  return mirror_->subtreeStamp(e->accessible());
}

void AtspiAccessibility::passStarted() {
  releaseDropped();
  newChildrenRead_ = false;
  // Passes bound their waits: after a timed-out request, the rest of the pass
  // skips that application and waits briefly on the others.
  onRequestTimeout = shortenRequestTimeouts;
  unresponsive_.clear();
  setRequestTimeout(timeoutMs_);
  // A new document reported after the moment that follows a change.
  if (mirror_ && !newDocuments_.empty()) linkNewDocuments();
}

void AtspiAccessibility::passEnded() {
  if (!mirror_ || abandoned_) return;
  // Class changes raise no event: what the logic watches is read again here,
  // after the pass wrote its lines, so that no caption waits for it and the
  // next pass sees any change. All at once: one wake-up, not one per element.
  std::vector<TreeMirror::NodeKey> due = mirror_->classListsDue();
  std::vector<AtspiAccessible*> asked;
  std::vector<GObjectOwned<AtspiAccessible>> held;
  std::vector<std::uint64_t> epochs;
  for (TreeMirror::NodeKey key : due) {
    AtspiAccessible* accessible = accessibleOf(key);
    if (unresponsive_.count(busNameOf(accessible))) continue;
    asked.push_back(accessible);
    held.push_back(holdWhileRead(key));
    epochs.push_back(mirror_->epoch(key));
  }
  if (!asked.empty()) {
    ClassListsRead read = readClassListsTogether(asked);
    for (std::size_t i = 0; i < asked.size(); ++i) {
      // Dropped meanwhile (removed from the page): nothing to keep.
      if (!read.answers[i] || !mirror_->subtreeStamp(asked[i])) continue;
      mirror_->store(asked[i], Attribute::ClassList, std::move(read.answers[i]->classes), epochs[i]);
      mirror_->store(asked[i], Attribute::Identifier, std::move(read.answers[i]->id), epochs[i]);
    }
    reads += asked.size();
  }
  rereadDue();
  readWindowsAgain();
  releaseDropped();
}

void AtspiAccessibility::readWindowsAgain() {
  // Read now, after the pass wrote its lines: the next pass finds them kept.
  for (auto& [key, attributes] : mirror_->windowReadsDue()) {
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* accessible = held.get();
    for (Attribute attribute : attributes) {
      if (abandoned_ || !mirror_->subtreeStamp(accessible)) break;  // ending, or dropped meanwhile
      // Bounded as a pass's reads are; what came with another read (a frame's
      // other half, an application's windows) is kept and not asked again.
      readOf(accessible, attribute);
    }
  }
  // The desktop's applications too: a pass finds them as they were now.
  if (!abandoned_) applications_.refresh();
}

void AtspiAccessibility::rereadDue() {
  for (auto& [key, attributes] : mirror_->rereadsDue()) {
    if (unresponsive_.count(busNameOf(accessibleOf(key)))) continue;
    GObjectOwned<AtspiAccessible> held = holdWhileRead(key);
    AtspiAccessible* accessible = held.get();
    std::optional<AtspiRole> role = roleOf(accessible);
    if (!role) continue;
    // The class list and id come in one request, as do position and size.
    bool classRead = false, frameRead = false;
    for (Attribute attribute : attributes) {
      if (abandoned_ || !mirror_->subtreeStamp(accessible)) break;  // ending, or dropped meanwhile
      bool* pairRead = attribute == Attribute::ClassList || attribute == Attribute::Identifier ? &classRead
                       : attribute == Attribute::Position || attribute == Attribute::Size      ? &frameRead
                                                                                                                : nullptr;
      if (pairRead && *pairRead) continue;
      if (pairRead) *pairRead = true;
      readIntoMirror(accessible, *role, attribute);
    }
  }
}

void AtspiAccessibility::abandonReads() {
  abandoned_ = true;
  applications_.freeze();
  // From another thread, while the main thread may wait on a frozen
  // application: libatspi keeps its timeouts in plain ints read when a request
  // starts, so the requests after the one in flight fail at once.
  abandonRequests();
}

std::optional<AttributeValue> AtspiAccessibility::readOf(AtspiAccessible* accessible, Attribute attribute) {
  bool mirroredHere = mirror_ && mirrored(accessible);
  if (mirroredHere) {
    // Most reads of a pass: nothing asked of anyone, nothing to time.
    if (const std::optional<AttributeValue>* kept = keptValue(accessible, attribute)) return *kept;
  }
  std::string busName = busNameOf(accessible);
  if (mirroredHere && !unresponsive_.count(busName) && walksNewPage(accessible, attribute)) {
    // A page not walked yet: its elements are read together, not one by one.
    // Many requests, each bounded on its own: not timed as one here.
    if (!prefetchSubtree(accessible)) unresponsive_.insert(busName);
    if (const std::optional<AttributeValue>* kept = keptValue(accessible, attribute)) return *kept;
  }
  std::optional<AttributeValue> value;
  bool answered = ask(busName, [&] {
    value = mirroredHere ? readMirrored(accessible, attribute)
                         : readAccessible(accessible, attribute, switch_, applicationName_, placement_);
  });
  if (answered && attribute == Attribute::Document) noteDocument(busName, value.has_value());
  // Not asked, or not answered in time: what a walk finds below the element
  // this pass is not what is there, so its stamp must not say "as before".
  if (!answered && mirroredHere) mirror_->touch(accessible);
  return value;
}

bool AtspiAccessibility::ask(const std::string& busName, const std::function<void()>& requests) {
  if (unresponsive_.count(busName)) return false;
  unsigned timeoutsBefore = requestTimeouts;
  gint64 started = g_get_monotonic_time();
  requests();
  // A wait no request of ours reported (libatspi asks some questions of its
  // own, without telling) counts the same.
  if (requestTimeouts == timeoutsBefore && g_get_monotonic_time() - started >= timeoutThresholdMicros) {
    ++requestTimeouts;
    if (onRequestTimeout) shortenRequestTimeouts();
  }
  if (requestTimeouts == timeoutsBefore) return true;
  // A frozen or overloaded application: waiting on it again in this pass
  // would only keep the observer deaf for longer.
  unresponsive_.insert(busName);
  return false;
}

void AtspiAccessibility::checkBrowsersOffTheBus() {
  double now = g_get_monotonic_time() / 1e6;
  if (browsersFirstChecked_ == 0) browsersFirstChecked_ = now;
  // Once, after the observer has looked for a few seconds: a browser started
  // just now registers within two.
  if (now - browsersFirstChecked_ < 5.0 || !hint_ || !browsersTold_.empty()) return;
  for (const BrowserProcess& browser : browserScan_.running(SessionOwner::current(), now)) {
    bool listed = false;
    for (const auto& entry : applications_.list()) listed = listed || entry.pid == browser.pid;
    if (listed || !browsersTold_.insert(browser.pid).second) continue;
    if (browser.joinsWhenSwitchedOn) {
      hint_(browser.name + " (process " + std::to_string(browser.pid) +
            ") has not joined the accessibility desktop although accessibility was switched on for it. Quit it "
            "and start it again with GNOME_ACCESSIBILITY=1 in its environment");
      continue;
    }
    hint_(browser.name + " (process " + std::to_string(browser.pid) +
          ") is not on the accessibility desktop: it was started while accessibility was off. Quit it and start "
          "it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
          "ACCESSIBILITY_ENABLED=1 in its environment)");
  }
  browsersTold_.insert(0);  // looked once
}

const std::vector<BrowserProcess>& AtspiAccessibility::browsersThatJoinLater() {
  double now = g_get_monotonic_time() / 1e6;
  if (joinLaterCheckedAt_ >= 0 && now - joinLaterCheckedAt_ < 1.0) return joinLater_;
  joinLaterCheckedAt_ = now;
  joinLater_.clear();
  // Once a second, so cheaply: only processes new since the last look
  // (and, now and then, the rest) are looked at.
  for (BrowserProcess& browser : browserScan_.running(SessionOwner::current(), now)) {
    if (!browser.joinsWhenSwitchedOn) continue;
    bool listed = false;
    for (const auto& entry : applications_.list()) listed = listed || entry.pid == browser.pid;
    if (!listed) joinLater_.push_back(std::move(browser));
  }
  return joinLater_;
}

void AtspiAccessibility::noteDocument(const std::string& busName, bool found) {
  DocumentWatch& watch = documents_[busName];
  if (found) watch.seen = true;
  if (watch.seen || watch.told) return;
  double now = g_get_monotonic_time() / 1e6;
  if (watch.since == 0) watch.since = now;
  // A browser just switched on needs a moment to build its pages.
  if (now - watch.since < 5.0 || !hint_) return;
  watch.told = true;
  std::string name = "the browser";
  for (const auto& entry : applications_.list()) {
    if (busNameOf(entry.application.get()) == busName && entry.name) name = *entry.name;
  }
  hint_(name + " shows no web content in its windows: it was started while accessibility was off. Quit it and "
        "start it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
        "ACCESSIBILITY_ENABLED=1 in its environment)");
}

std::optional<AttributeValue> AtspiAccessibility::copyAttributeValue(const Element& element,
                                                                     Attribute attribute) {
  ++reads;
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
      return readOf(e->accessible(), attribute);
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
  mirrorApplication(busName);
  return std::make_unique<AtspiObserver>(std::move(busName), std::move(callback));
}

}  // namespace quorvel::platform::linuxdesktop
