#include "platform/linux/wayland/portal/portal_request.h"

#include <algorithm>

namespace quorvel::platform::linuxdesktop {

void closePortalSession(GDBusConnection* bus, const std::string& session) {
  g_dbus_connection_call(bus, portalName, session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, portalCallTimeoutMs, nullptr, nullptr, nullptr);
}

namespace {

/// One request until its answer: the Response signal, or the call failing.
struct Pending {
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  std::function<void(guint32, GVariant*)> answered;

  static void finish(const std::shared_ptr<Pending>& p, guint32 code, GVariant* results) {
    auto answered = std::move(p->answered);
    if (!answered) return;  // answered already
    if (p->subscription) g_dbus_connection_signal_unsubscribe(p->bus, p->subscription);
    p->subscription = 0;
    answered(code, results);
  }
  static void finishEmpty(const std::shared_ptr<Pending>& p, guint32 code) {
    VariantOwned empty(g_variant_ref_sink(g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
    finish(p, code, empty.get());
  }
};
using PendingRef = std::shared_ptr<Pending>;

}  // namespace

void callPortalRequest(GDBusConnection* bus, const char* interface, const char* method, GVariant* parameters,
                       const std::string& token, std::function<void(guint32, GVariant*)> answered) {
  // The Request object's path is known before the call, so its answer
  // cannot come before we listen: /org/freedesktop/portal/desktop/request/SENDER/TOKEN.
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without ':'
  std::replace(sender.begin(), sender.end(), '.', '_');
  std::string path = std::string(portalPath) + "/request/" + sender + "/" + token;
  auto pending = std::make_shared<Pending>();
  pending->bus = bus;
  pending->answered = std::move(answered);
  // Only the portal's own answer counts: the bus resolves its name to its owner.
  pending->subscription = g_dbus_connection_signal_subscribe(
      bus, portalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        PendingRef p = *static_cast<PendingRef*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
          Pending::finishEmpty(p, portalFailed);
          return;
        }
        guint32 code = portalFailed;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &code, &results);
        VariantOwned owned(results);
        Pending::finish(p, code, results);
      },
      new PendingRef(pending), [](gpointer data) { delete static_cast<PendingRef*>(data); });
  // A call refused or unanswered is a failed request.
  g_dbus_connection_call(
      bus, portalName, portalPath, interface, method, parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      portalCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PendingRef> p(static_cast<PendingRef*>(data));
        GError* error = nullptr;
        VariantOwned reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
        if (error) {
          g_error_free(error);
          Pending::finishEmpty(*p, portalFailed);
        }
      },
      new PendingRef(pending));
}

void startPortalOptions(GVariantBuilder* options, const std::string& token) {
  g_variant_builder_init(options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
}

}  // namespace quorvel::platform::linuxdesktop
