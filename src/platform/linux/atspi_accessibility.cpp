#include "platform/linux/atspi_accessibility.h"

#include <gio/gio.h>

#include <cmath>
#include <deque>
#include <set>
#include <vector>

#include "platform/linux/atspi_collection.h"
#include "platform/linux/browser_processes.h"
#include "platform/linux/atspi_element.h"
#include "platform/linux/atspi_error.h"
#include "platform/linux/atspi_focus.h"
#include "platform/linux/atspi_roles.h"
#include "text/unicode_text.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Once a request of a pass timed out, the rest of the pass waits this long at
// most on anyone; an answering application replies in a millisecond or two.
constexpr gint kShortTimeoutMs = 50;

}  // namespace

// libatspi applies atspi_set_timeout() to a method call only when it starts
// one; property reads in between keep the wait last applied. Its own setter
// (exported, though not in its headers) changes that at once. Weak, so that a
// libatspi without it still links and merely waits longer.
extern "C" void dbind_set_timeout(int timeout) __attribute__((weak));

namespace {

void setTimeouts(gint milliseconds) {
  atspi_set_timeout(milliseconds, -1);
  if (dbind_set_timeout) dbind_set_timeout(milliseconds);
}

void shortenTimeouts() { setTimeouts(kShortTimeoutMs); }

// What the mirror listens to: every change Chromium reports about what the
// logic reads, and elements going away.
constexpr const char* mirrorEventTypes[] = {
    "object:children-changed", "object:text-changed", "object:property-change", "object:attributes-changed",
    "object:text-attributes-changed", "object:state-changed:defunct",
};

std::optional<std::string> takeString(gchar* text, ErrorSink& sink) {
  if (sink.failed() || !text) {
    g_free(text);
    return std::nullopt;
  }
  std::string out(text);
  g_free(text);
  return out;
}

std::optional<AtspiRole> roleOf(AtspiAccessible* accessible) {
  ErrorSink sink;
  AtspiRole role = atspi_accessible_get_role(accessible, sink.out());
  if (sink.failed()) return std::nullopt;
  return role;
}

std::optional<std::string> nameOf(AtspiAccessible* accessible) {
  ErrorSink sink;
  gchar* name = atspi_accessible_get_name(accessible, sink.out());
  return takeString(name, sink);
}

bool stillAmongSiblings(AtspiAccessible* accessible) {
  ErrorSink sink;
  AtspiAccessible* parent = atspi_accessible_get_parent(accessible, sink.out());
  if (!parent) return false;
  std::string path = pathOf(accessible);
  gint count = atspi_accessible_get_child_count(parent, sink.out());
  bool found = false;
  for (gint i = 0; !sink.failed() && i < count && !found; ++i) {
    AtspiAccessible* sibling = atspi_accessible_get_child_at_index(parent, i, sink.out());
    if (!sibling) continue;
    found = pathOf(sibling) == path;
    g_object_unref(sibling);
  }
  g_object_unref(parent);
  return found;
}

std::optional<std::string> objectAttribute(AtspiAccessible* accessible, const char* key) {
  ErrorSink sink;
  GHashTable* attributes = atspi_accessible_get_attributes(accessible, sink.out());
  if (sink.failed() || !attributes) {
    if (attributes) g_hash_table_unref(attributes);
    return std::nullopt;
  }
  std::optional<std::string> value;
  if (auto* found = static_cast<const char*>(g_hash_table_lookup(attributes, key))) value = found;
  g_hash_table_unref(attributes);
  return value;
}

TextList classNames(const std::string& classes) {
  TextList list;
  std::size_t start = 0;
  while (start < classes.size()) {
    std::size_t end = classes.find(' ', start);
    if (end == std::string::npos) end = classes.size();
    if (end > start) list.push_back(classes.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

/// The class list and the DOM id, from one request.
std::pair<std::optional<AttributeValue>, std::optional<AttributeValue>> readClassAndId(AtspiAccessible* accessible) {
  ErrorSink sink;
  GHashTable* attributes = atspi_accessible_get_attributes(accessible, sink.out());
  if (sink.failed() || !attributes) {
    if (attributes) g_hash_table_unref(attributes);
    return {};
  }
  std::pair<std::optional<AttributeValue>, std::optional<AttributeValue>> both;
  if (auto* classes = static_cast<const char*>(g_hash_table_lookup(attributes, "class"))) {
    both.first = AttributeValue(classNames(classes));
  }
  if (auto* id = static_cast<const char*>(g_hash_table_lookup(attributes, "id"))) both.second = AttributeValue(std::string(id));
  g_hash_table_unref(attributes);
  return both;
}

std::optional<std::string> ownText(AtspiAccessible* accessible) {
  AtspiText* text = atspi_accessible_get_text_iface(accessible);
  if (!text) return std::nullopt;
  ErrorSink sink;
  gchar* content = atspi_text_get_text(text, 0, -1, sink.out());
  g_object_unref(text);
  return takeString(content, sink);
}

/// The children, with the runs of text between them as static texts, in the
/// order the page shows them. Chromium puts U+FFFC in a container's text where
/// each child object stands.
std::optional<ElementList> childrenOf(AtspiAccessible* accessible, AtspiRole role) {
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(accessible, sink.out());
  if (sink.failed()) return std::nullopt;
  ElementList children;
  bool textAsObjects = false;
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, sink.out());
    if (sink.failed() || !child) continue;
    textAsObjects = textAsObjects || roleOf(child) == ATSPI_ROLE_STATIC;
    children.push_back(AtspiElement::adopt(child));
  }
  // Where the browser exposes text nodes as static objects of their own, its
  // text runs are already there.
  if (textAsObjects || roleOwnsItsText(role) || isWindowRole(role) || role == ATSPI_ROLE_APPLICATION) {
    return children;
  }
  std::optional<std::string> text = ownText(accessible);
  if (!text || text->empty()) return children;

  static const std::string placeholder = "\xEF\xBF\xBC";
  std::vector<std::string> runs;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text->find(placeholder, start);
    runs.push_back(text->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + placeholder.size();
  }
  ElementList merged;
  int runIndex = 0;
  auto addRun = [&](const std::string& run) {
    std::string trimmed = text::trimWhitespace(run);
    if (!trimmed.empty()) merged.push_back(AtspiElement::textRun(accessible, runIndex, trimmed));
    ++runIndex;
  };
  if (runs.size() == children.size() + 1) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      addRun(runs[i]);
      merged.push_back(children[i]);
    }
    addRun(runs.back());
  } else {
    for (const auto& run : runs) addRun(run);
    merged.insert(merged.end(), children.begin(), children.end());
  }
  return merged;
}

std::optional<std::string> documentUri(AtspiAccessible* document) {
  AtspiDocument* iface = atspi_accessible_get_document_iface(document);
  if (!iface) return std::nullopt;
  ErrorSink sink;
  gchar* uri = atspi_document_get_document_attribute_value(iface, const_cast<gchar*>("URI"), sink.out());
  g_object_unref(iface);
  return takeString(uri, sink);
}

/// The first web document below a window, by one Collection search; no value
/// when the window offers no Collection interface.
std::optional<AtspiAccessible*> findDocumentByCollection(AtspiAccessible* window) {
  GArray* roles = g_array_new(FALSE, FALSE, sizeof(gint));
  gint role = ATSPI_ROLE_DOCUMENT_WEB;
  g_array_append_val(roles, role);
  AtspiMatchRule* rule = atspi_match_rule_new(nullptr, ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE,
                                              roles, ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
  g_array_unref(roles);
  return firstCollectionMatch(window, rule);
}

/// The web document shown in a window: found afresh each time, since an old
/// document keeps answering with its old address after a navigation.
std::optional<std::string> windowDocument(AtspiAccessible* window) {
  if (std::optional<AtspiAccessible*> document = findDocumentByCollection(window)) {
    if (!*document) return std::nullopt;
    std::optional<std::string> uri = documentUri(*document);
    g_object_unref(*document);
    return uri;
  }
  std::deque<std::pair<AtspiAccessible*, int>> queue;
  g_object_ref(window);
  queue.emplace_back(window, 0);
  std::optional<std::string> uri;
  while (!queue.empty()) {
    auto [node, depth] = queue.front();
    queue.pop_front();
    if (!uri && roleOf(node) == ATSPI_ROLE_DOCUMENT_WEB) uri = documentUri(node);
    if (!uri && depth < 6) {
      ErrorSink sink;
      gint count = atspi_accessible_get_child_count(node, sink.out());
      for (gint i = 0; !sink.failed() && i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, sink.out());
        if (child) queue.emplace_back(child, depth + 1);
      }
    }
    g_object_unref(node);
  }
  return uri;
}

std::optional<AtspiRect> extentsOf(AtspiAccessible* accessible) {
  AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
  if (!component) return std::nullopt;
  ErrorSink sink;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, sink.out());
  g_object_unref(component);
  if (sink.failed() || !rect) {
    g_free(rect);
    return std::nullopt;
  }
  AtspiRect copy = *rect;
  g_free(rect);
  return copy;
}

/// The name of an application as the desktop listed it, when known.
using ApplicationName = std::function<std::optional<std::string>(AtspiAccessible*)>;

/// A window's title as macOS gives it: the page's title, without the
/// " - Chromium" the browser appends for the window manager.
std::string windowTitle(AtspiAccessible* window, std::string name, const ApplicationName& applicationName) {
  ErrorSink sink;
  AtspiAccessible* app = atspi_accessible_get_application(window, sink.out());
  if (!app) return name;
  std::optional<std::string> appName = applicationName ? applicationName(app) : std::nullopt;
  if (!appName) appName = nameOf(app);
  g_object_unref(app);
  if (appName && !appName->empty()) {
    std::string suffix = " - " + *appName;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.erase(name.size() - suffix.size());
    }
  }
  return name;
}

std::optional<AttributeValue> readAccessible(AtspiAccessible* a, std::string_view attribute,
                                             AccessibilitySwitch& accessibilitySwitch,
                                             const ApplicationName& applicationName) {
  std::optional<AtspiRole> role = roleOf(a);
  if (!role) return std::nullopt;
  if (attribute == "AXRole") {
    // A closed window's object keeps answering for a while (and its role
    // comes from libatspi's cache): a window has a role only while it is
    // still one of its application's windows.
    if (isWindowRole(*role) && !stillAmongSiblings(a)) return std::nullopt;
    return AttributeValue(std::string(axRoleFor(*role)));
  }
  if (attribute == "AXSubrole") {
    std::string subrole = axSubroleFor(*role);
    if (subrole.empty()) return std::nullopt;
    return AttributeValue(subrole);
  }
  if (attribute == "AXRoleDescription") {
    ErrorSink sink;
    auto description = takeString(atspi_accessible_get_localized_role_name(a, sink.out()), sink);
    if (!description) return std::nullopt;
    return AttributeValue(*description);
  }
  if (attribute == "AXTitle") {
    auto name = nameOf(a);
    if (!name) return std::nullopt;
    return AttributeValue(isWindowRole(*role) ? windowTitle(a, *name, applicationName) : *name);
  }
  if (attribute == "AXDescription") {
    ErrorSink sink;
    auto description = takeString(atspi_accessible_get_description(a, sink.out()), sink);
    if (!description) return std::nullopt;
    return AttributeValue(*description);
  }
  if (attribute == "AXValue") {
    if (!roleOwnsItsText(*role) || *role == ATSPI_ROLE_PUSH_BUTTON || *role == ATSPI_ROLE_TOGGLE_BUTTON) {
      return std::nullopt;
    }
    auto text = ownText(a);
    if (!text) return std::nullopt;
    return AttributeValue(*text);
  }
  if (attribute == "AXDOMClassList") {
    auto classes = objectAttribute(a, "class");
    if (!classes) return std::nullopt;
    return AttributeValue(classNames(*classes));
  }
  if (attribute == "AXDOMIdentifier") {
    auto id = objectAttribute(a, "id");
    if (!id) return std::nullopt;
    return AttributeValue(*id);
  }
  if (attribute == "AXChildren") {
    auto children = childrenOf(a, *role);
    if (!children) return std::nullopt;
    return AttributeValue(std::move(*children));
  }
  if (attribute == "AXWindows") {
    if (*role != ATSPI_ROLE_APPLICATION) return std::nullopt;
    auto children = childrenOf(a, *role);
    if (!children) return std::nullopt;
    ElementList windows;
    for (const Element& child : *children) {
      auto* e = AtspiElement::of(child);
      if (e && e->accessible() && isWindowRole(roleOf(e->accessible()).value_or(ATSPI_ROLE_INVALID))) {
        windows.push_back(child);
      }
    }
    return AttributeValue(std::move(windows));
  }
  if (attribute == "AXDocument") {
    if (!isWindowRole(*role)) return std::nullopt;
    auto uri = windowDocument(a);
    if (!uri) return std::nullopt;
    return AttributeValue(Address{*uri});
  }
  if (attribute == "AXURL") {
    if (*role == ATSPI_ROLE_DOCUMENT_WEB) {
      auto uri = documentUri(a);
      if (!uri) return std::nullopt;
      return AttributeValue(Address{*uri});
    }
    if (*role != ATSPI_ROLE_LINK) return std::nullopt;
    AtspiHyperlink* link = atspi_accessible_get_hyperlink(a);
    if (!link) return std::nullopt;
    ErrorSink sink;
    auto uri = takeString(atspi_hyperlink_get_uri(link, 0, sink.out()), sink);
    g_object_unref(link);
    if (!uri || uri->empty()) return std::nullopt;
    return AttributeValue(Address{*uri});
  }
  if (attribute == "AXPosition" || attribute == "AXSize") {
    auto rect = extentsOf(a);
    if (!rect) return std::nullopt;
    if (attribute == "AXPosition") return AttributeValue(Point{double(rect->x), double(rect->y)});
    return AttributeValue(Size{double(rect->width), double(rect->height)});
  }
  if (attribute == "AXEnhancedUserInterface") {
    if (*role != ATSPI_ROLE_APPLICATION) return std::nullopt;
    auto enabled = accessibilitySwitch.current();
    if (!enabled) return std::nullopt;
    return AttributeValue(*enabled);
  }
  return std::nullopt;
}

/// Delivers the notifications of one application (matched by its bus name).
class AtspiObserver : public NotificationObserver {
 public:
  AtspiObserver(std::string busName, NotificationCallback callback)
      : busName_(std::move(busName)), callback_(std::move(callback)) {}
  ~AtspiObserver() override {
    if (!listener_) return;
    for (const auto& type : types_) atspi_event_listener_deregister(listener_, type.c_str(), nullptr);
    g_object_unref(listener_);
  }

  bool addNotification(const Element&, std::string_view name) override {
    // What Chromium sends for the changes each macOS notification stands for.
    if (name == "AXValueChanged") {
      types_.insert("object:text-changed");
      types_.insert("object:property-change:accessible-name");
      types_.insert("object:property-change:accessible-description");
    } else if (name == "AXLiveRegionChanged" || name == "AXLiveRegionCreated") {
      types_.insert("object:children-changed");
    } else {
      return false;
    }
    return true;
  }

  void attachToMainRunLoop() override {
    if (listener_) return;
    listener_ = atspi_event_listener_new(&AtspiObserver::deliver, this, nullptr);
    for (const auto& type : types_) atspi_event_listener_register(listener_, type.c_str(), nullptr);
  }

 private:
  static void deliver(AtspiEvent* event, void* data) {
    auto* self = static_cast<AtspiObserver*>(data);
    if (event->source && busNameOf(event->source) == self->busName_) {
      g_object_ref(event->source);
      self->callback_(AtspiElement::adopt(event->source), event->type ? event->type : "");
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  std::string busName_;
  NotificationCallback callback_;
  std::set<std::string> types_;
  AtspiEventListener* listener_ = nullptr;
};

}  // namespace

AtspiAccessible* AtspiAccessibility::findApplication(Pid pid) { return applications_.find(pid); }

AtspiAccessibility::AtspiAccessibility(std::function<void(const std::string&)> hint, bool mirror)
    : hint_(std::move(hint)),
      switch_([this] { return status_.isEnabled(); }, [this](bool on) { return status_.setEnabled(on); }),
      mirrorWanted_(mirror),
      applicationName_([this](AtspiAccessible* application) -> std::optional<std::string> {
        for (const auto& entry : applications_.list()) {
          if (entry.application == application) return entry.name;
        }
        return std::nullopt;
      }) {}

AtspiAccessibility::~AtspiAccessibility() {
  if (mirrorListener_) {
    for (const char* type : mirrorEventTypes) atspi_event_listener_deregister(mirrorListener_, type, nullptr);
    g_object_unref(mirrorListener_);
  }
  if (mirror_) mirror_->clear();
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
    mirror_->onDropped = [](TreeMirror::NodeKey key) { g_object_unref(const_cast<void*>(key)); };
    mirrorListener_ = atspi_event_listener_new(&AtspiAccessibility::mirrorEvent, this, nullptr);
    for (const char* type : mirrorEventTypes) atspi_event_listener_register(mirrorListener_, type, nullptr);
  }
  mirroredApps_.insert(busName);
}

void AtspiAccessibility::watchTokens(const std::vector<std::string>& tokens) {
  tokens_ = tokens;
  if (mirror_) mirror_->setTokens(tokens_);
}

bool AtspiAccessibility::mirrored(AtspiAccessible* accessible) const {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  return object && object->app && object->app->bus_name && mirroredApps_.count(object->app->bus_name) > 0;
}

void AtspiAccessibility::mirrorEvent(AtspiEvent* event, void* data) {
  auto* self = static_cast<AtspiAccessibility*>(data);
  if (event->source && event->type && self->mirror_ && self->mirrored(event->source)) {
    std::string_view type = event->type;
    if (type.rfind("object:children-changed:remove", 0) == 0 && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
      if (auto* child = static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data))) self->mirror_->forget(child);
    }
    if (type.rfind("object:state-changed:defunct", 0) == 0 && event->detail1) {
      self->mirror_->forget(event->source);
    } else {
      self->mirror_->changed(event->source, type);
    }
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::optional<AttributeValue> AtspiAccessibility::readMirrored(AtspiAccessible* accessible,
                                                               std::string_view attribute) {
  std::optional<MirroredAttribute> kept = mirroredAttribute(attribute);
  std::optional<AtspiRole> role = roleOf(accessible);  // from libatspi's cache after the first read
  if (!kept || !role) return readAccessible(accessible, attribute, switch_, applicationName_);
  // A window's role and title, and an application's windows, are read afresh
  // on every pass: whether a window is still open is checked with each read
  // of its role, and a page's new title is the meeting's name.
  bool shortLived = (isWindowRole(*role) || *role == ATSPI_ROLE_APPLICATION) &&
                    (*kept == MirroredAttribute::Role || *kept == MirroredAttribute::Title);
  if (const std::optional<AttributeValue>* value = mirror_->find(accessible, *kept, shortLived)) return *value;
  std::uint64_t epoch = mirror_->epoch(accessible);
  if (*kept == MirroredAttribute::Role && isWindowRole(*role)) {
    // Still open: among its application's windows as read in this pass.
    ErrorSink sink;
    AtspiAccessible* parent = atspi_accessible_get_parent(accessible, sink.out());
    std::optional<AtspiRole> parentRole = parent ? roleOf(parent) : std::nullopt;
    if (parent && parentRole == ATSPI_ROLE_APPLICATION) {
      // The same list the logic reads of the application, once per pass.
      std::optional<AttributeValue> windows = readMirrored(parent, "AXWindows");
      g_object_unref(parent);
      parent = nullptr;
      const ElementList* list = windows ? std::get_if<ElementList>(&*windows) : nullptr;
      if (list) {
        bool open = false;
        for (const Element& window : *list) {
          const AtspiElement* w = AtspiElement::of(window);
          open = open || (w && w->accessible() == accessible);
        }
        std::optional<AttributeValue> value;
        if (open) value = AttributeValue(std::string(axRoleFor(*role)));
        mirror_->store(accessible, *kept, value, epoch);
        return value;
      }
    }
    if (parent) g_object_unref(parent);
  }
  if (*kept == MirroredAttribute::ClassList || *kept == MirroredAttribute::Identifier) {
    // One request answers both.
    auto [classes, id] = readClassAndId(accessible);
    mirror_->store(accessible, MirroredAttribute::ClassList, classes, epoch);
    mirror_->store(accessible, MirroredAttribute::Identifier, id, epoch);
    return *kept == MirroredAttribute::ClassList ? classes : id;
  }
  if (*kept == MirroredAttribute::Position || *kept == MirroredAttribute::Size) {
    // One request answers both.
    auto rect = extentsOf(accessible);
    std::optional<AttributeValue> position, size;
    if (rect) {
      position = AttributeValue(Point{double(rect->x), double(rect->y)});
      size = AttributeValue(Size{double(rect->width), double(rect->height)});
    }
    mirror_->store(accessible, MirroredAttribute::Position, position, epoch);
    mirror_->store(accessible, MirroredAttribute::Size, size, epoch);
    return *kept == MirroredAttribute::Position ? position : size;
  }
  std::optional<AttributeValue> value = readAccessible(accessible, attribute, switch_, applicationName_);
  mirror_->store(accessible, *kept, value, epoch);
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
  return initResult_ == 0 || initResult_ == 1;
}

bool AtspiAccessibility::isProcessTrusted() {
  bool reachable = false;
  if (ready()) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop) {
      ErrorSink sink;
      atspi_accessible_get_child_count(desktop, sink.out());
      reachable = !sink.failed();
      g_object_unref(desktop);
    }
  }
  if (!reachable && hint_ && !untrustedTold_) {
    untrustedTold_ = true;
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!session) {
      hint_("no session bus: DBUS_SESSION_BUS_ADDRESS names none that answers; the accessibility interface "
            "is reached through the desktop session's bus, so run quorvel inside that session");
    } else {
      g_object_unref(session);
      hint_("no accessibility bus answers: switch accessibility on for the session (for example "
            "`gsettings set org.gnome.desktop.interface toolkit-accessibility true`), then start the browser");
    }
  }
  return reachable;
}

Element AtspiAccessibility::systemWideElement() { return AtspiElement::systemWide(); }

Element AtspiAccessibility::applicationElement(Pid pid) {
  if (!ready()) return AtspiElement::missingApplication(pid);
  AtspiAccessible* app = findApplication(pid);
  if (!app) return AtspiElement::missingApplication(pid);
  // Names and descriptions change as the page changes; keep only what does
  // not. States stay cached: libatspi reads them while it handles the
  // browser's AddAccessible signals, and without the cache that read is a
  // request made inside the dispatch of another, which deadlocks libdbus.
  atspi_accessible_set_cache_mask(
      app, static_cast<AtspiCache>(ATSPI_CACHE_PARENT | ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES | ATSPI_CACHE_STATES));
  return AtspiElement::adopt(app, pid);
}

void AtspiAccessibility::setMessagingTimeout(float seconds) {
  if (!ready()) return;
  // No start-up grace (libatspi would wait up to 15 s on an application that
  // started recently): a busy application costs one timeout per pass, since
  // the rest of the pass skips it.
  timeoutMs_ = static_cast<gint>(std::lround(seconds * 1000));
  timeoutThresholdMicros = gint64(timeoutMs_) * 800;
  setTimeouts(timeoutMs_);
}

void AtspiAccessibility::passStarted() {
  // Passes bound their waits: after a timed-out request, the rest of the pass
  // skips that application and waits briefly on the others.
  onRequestTimeout = shortenTimeouts;
  unresponsive_.clear();
  if (!abandoned_) setTimeouts(timeoutMs_);
  if (abandoned_) setTimeouts(1);  // an end asked for meanwhile keeps its way out
}

void AtspiAccessibility::abandonReads() {
  abandoned_ = true;
  applications_.freeze();
  // From another thread, while the main thread may wait on a frozen
  // application: libatspi keeps its timeouts in plain ints read when a request
  // starts, so the requests after the one in flight fail at once.
  setTimeouts(1);
}

std::optional<AttributeValue> AtspiAccessibility::readOf(AtspiAccessible* accessible, std::string_view attribute) {
  std::string busName = busNameOf(accessible);
  if (unresponsive_.count(busName)) return std::nullopt;
  unsigned timeoutsBefore = requestTimeouts;
  gint64 started = g_get_monotonic_time();
  std::optional<AttributeValue> value = mirror_ && mirrored(accessible)
                                            ? readMirrored(accessible, attribute)
                                            : readAccessible(accessible, attribute, switch_, applicationName_);
  // A wait no request of ours reported (libatspi asks some questions of its
  // own, without telling) counts the same.
  if (requestTimeouts == timeoutsBefore && g_get_monotonic_time() - started >= timeoutThresholdMicros) {
    ++requestTimeouts;
    if (onRequestTimeout) shortenTimeouts();
  }
  // A frozen or overloaded application: waiting on it again in this pass
  // would only keep the observer deaf for longer.
  if (requestTimeouts != timeoutsBefore) unresponsive_.insert(busName);
  if (attribute == "AXDocument") noteDocument(busName, value.has_value());
  return value;
}

void AtspiAccessibility::checkBrowsersOffTheBus() {
  double now = g_get_monotonic_time() / 1e6;
  if (browsersFirstChecked_ == 0) browsersFirstChecked_ = now;
  // Once, after the observer has looked for a few seconds: a browser started
  // just now registers within two.
  if (now - browsersFirstChecked_ < 5.0 || !hint_ || !browsersTold_.empty()) return;
  for (const BrowserProcess& browser : runningBrowsers()) {
    bool listed = false;
    for (const auto& entry : applications_.list()) listed = listed || entry.pid == browser.pid;
    if (listed || !browsersTold_.insert(browser.pid).second) continue;
    hint_(browser.name + " (process " + std::to_string(browser.pid) +
          ") is not on the accessibility desktop: it was started while accessibility was off. Quit it and start "
          "it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
          "ACCESSIBILITY_ENABLED=1 in its environment)");
  }
  browsersTold_.insert(0);  // looked once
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
    if (busNameOf(entry.application) == busName && entry.name) name = *entry.name;
  }
  hint_(name + " shows no web content in its windows: it was started while accessibility was off. Quit it and "
        "start it again after `gsettings set org.gnome.desktop.interface toolkit-accessibility true` (or with "
        "ACCESSIBILITY_ENABLED=1 in its environment)");
}

std::optional<AttributeValue> AtspiAccessibility::copyAttributeValue(const Element& element,
                                                                     std::string_view attribute) {
  ++reads;
  if (abandoned_) return std::nullopt;
  const AtspiElement* e = AtspiElement::of(element);
  if (!e) return std::nullopt;
  switch (e->kind()) {
    case AtspiElement::Kind::TextRun:
      if (attribute == "AXRole") return AttributeValue(std::string("AXStaticText"));
      if (attribute == "AXRoleDescription") return AttributeValue(std::string("text"));
      if (attribute == "AXValue") return AttributeValue(e->text());
      if (attribute == "AXChildren") return AttributeValue(ElementList{});
      return std::nullopt;
    case AtspiElement::Kind::Accessible:
      return readOf(e->accessible(), attribute);
    case AtspiElement::Kind::SystemWide:
      if (attribute == "AXFocusedUIElement") return focusedElement();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<AttributeValue> AtspiAccessibility::focusedElement() {
  std::optional<Pid> pid = frontmostPid_ ? frontmostPid_() : std::nullopt;
  if (!pid || !ready()) return std::nullopt;
  AtspiAccessible* app = findApplication(*pid);
  if (!app) return std::nullopt;
  AtspiAccessible* focused = focusedAccessible(app);
  g_object_unref(app);
  if (!focused) return std::nullopt;
  return AttributeValue(AtspiElement::adopt(focused, pid));
}

bool AtspiAccessibility::setAttributeValue(const Element& element, std::string_view attribute,
                                           const AttributeValue& value) {
  const AtspiElement* e = AtspiElement::of(element);
  const bool* flag = std::get_if<bool>(&value);
  if (!e || !flag || !e->applicationPid()) return false;
  if (attribute == "AXManualAccessibility") {
    // Asking an application for its attributes makes Chromium expose its web
    // content; there is no way to switch that off again.
    if (!*flag || e->kind() != AtspiElement::Kind::Accessible) return false;
    ErrorSink sink;
    GHashTable* attributes = atspi_accessible_get_attributes(e->accessible(), sink.out());
    if (attributes) g_hash_table_unref(attributes);
    return !sink.failed();
  }
  if (attribute == "AXEnhancedUserInterface") return switch_.write(*e->applicationPid());
  return false;
}

std::optional<bool> AtspiAccessibility::isAttributeSettable(const Element& element, std::string_view attribute) {
  const AtspiElement* e = AtspiElement::of(element);
  if (!e || e->kind() != AtspiElement::Kind::Accessible || attribute != "AXValue") return std::nullopt;
  AtspiStateSet* states = atspi_accessible_get_state_set(e->accessible());
  if (!states) return std::nullopt;
  bool editable = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
  g_object_unref(states);
  return editable;
}

std::unique_ptr<NotificationObserver> AtspiAccessibility::createObserver(Pid pid, NotificationCallback callback) {
  if (!ready()) return nullptr;
  AtspiAccessible* app = findApplication(pid);
  if (!app) return nullptr;
  std::string busName = busNameOf(app);
  g_object_unref(app);
  // Someone keeps watching this application: from now on its elements are
  // served from a mirror that its events keep fresh.
  mirrorApplication(busName);
  return std::make_unique<AtspiObserver>(std::move(busName), std::move(callback));
}

}  // namespace quorvel::platform::linuxdesktop
