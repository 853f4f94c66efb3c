#include "platform/linux/portal_shortcuts.h"

#include <algorithm>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* shortcutId = "trigger";
constexpr int callTimeoutMs = 1000;

struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantOwned = std::unique_ptr<GVariant, VariantUnref>;

}  // namespace

std::unique_ptr<PortalShortcuts> PortalShortcuts::create(std::function<void(const std::string&)> say) {
  GError* error = nullptr;
  GObjectOwned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (error) g_error_free(error);
  if (!bus) return nullptr;
  error = nullptr;
  VariantOwned version(g_dbus_connection_call_sync(
      bus.get(), portalName, portalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", shortcutsInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      callTimeoutMs, nullptr, &error));
  if (error) g_error_free(error);
  if (!version) return nullptr;
  return std::unique_ptr<PortalShortcuts>(new PortalShortcuts(bus.release(), std::move(say)));
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, std::function<void(const std::string&)> say)
    : bus_(bus), say_(std::move(say)) {
  // The portal's own signals only: the bus resolves its name to its owner.
  activated_ = g_dbus_connection_signal_subscribe(bus_.get(), portalName, shortcutsInterface, "Activated", portalPath,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PortalShortcuts::signalled, this,
                                                  nullptr);
  deactivated_ = g_dbus_connection_signal_subscribe(bus_.get(), portalName, shortcutsInterface, "Deactivated",
                                                    portalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    &PortalShortcuts::signalled, this, nullptr);
}

PortalShortcuts::~PortalShortcuts() {
  *alive_ = false;
  closeSession();
  g_dbus_connection_signal_unsubscribe(bus_.get(), activated_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), deactivated_);
}

std::string PortalShortcuts::nextToken() { return "quorvel" + std::to_string(++tokens_); }

void PortalShortcuts::bind(const std::string& trigger) {
  if (trigger.empty() || trigger == trigger_) return;
  trigger_ = trigger;
  // A session's shortcuts are bound once: a new trigger takes a new session.
  closeSession();
  ++generation_;
  createSession();
}

void PortalShortcuts::closeSession() {
  if (session_.empty()) return;
  g_dbus_connection_call(bus_.get(), portalName, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr, nullptr);
  session_.clear();
}

void PortalShortcuts::request(const char* method, GVariant* parameters, const std::string& token,
                              std::function<void(GVariant* results)> done) {
  // The Request object's path is known before the call, so its answer
  // cannot come before we listen: /org/freedesktop/portal/desktop/request/SENDER/TOKEN.
  std::string sender = g_dbus_connection_get_unique_name(bus_.get()) + 1;  // without ':'
  std::replace(sender.begin(), sender.end(), '.', '_');
  std::string path = std::string(portalPath) + "/request/" + sender + "/" + token;
  struct Pending {
    PortalShortcuts* self;
    std::weak_ptr<bool> alive;
    unsigned generation;
    guint subscription;
    std::function<void(GVariant*)> done;
  };
  auto* pending = new Pending{this, alive_, generation_, 0, std::move(done)};
  pending->subscription = g_dbus_connection_signal_subscribe(
      bus_.get(), portalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto* p = static_cast<Pending*>(data);
        g_dbus_connection_signal_unsubscribe(bus, p->subscription);  // frees p
        auto still = p->alive.lock();
        if (!still || !*still || p->generation != p->self->generation_) return;
        guint32 code = 2;
        GVariant* results = nullptr;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) g_variant_get(parameters, "(u@a{sv})", &code, &results);
        VariantOwned owned(results);
        if (code == 0 && results) {
          p->done(results);
        } else {
          p->self->say_(code == 1 ? "the desktop's global shortcut for the trigger was declined"
                                  : "the desktop could not bind the trigger as a global shortcut");
        }
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
  g_dbus_connection_call(bus_.get(), portalName, portalPath, shortcutsInterface, method, parameters,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr, nullptr);
}

void PortalShortcuts::createSession() {
  std::string token = nextToken();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(nextToken().c_str()));
  request("CreateSession", g_variant_new("(a{sv})", &options), token, [this](GVariant* results) {
    const gchar* handle = nullptr;
    // A string as the portal documents it; some portals send an object path.
    if (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
        !g_variant_lookup(results, "session_handle", "&o", &handle)) {
      return;
    }
    session_ = handle;
    bindShortcut();
  });
}

void PortalShortcuts::bindShortcut() {
  std::string token = nextToken();
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("Start and stop dictation"));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", shortcutId, &properties);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
          [](GVariant*) {});
}

void PortalShortcuts::signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                GVariant* parameters, gpointer data) {
  auto* self = static_cast<PortalShortcuts*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  if (self->session_.empty() || self->session_ != session || std::string(id) != shortcutId) return;
  if (self->key_) self->key_(std::string(signal) == "Activated");
}

}  // namespace quorvel::platform::linuxdesktop
