#include "platform/linux/atspi/atspi_session.h"

#include <gio/gio.h>

#include "platform/linux/atspi/atspi_bus_call.h"
#include "platform/linux/atspi/atspi_error.h"

namespace quorvel::platform::linuxdesktop {

bool AtspiSession::ready() {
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

bool AtspiSession::registryAnswers() {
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
  DBusMessageOwned reply(dbus_connection_send_with_reply_and_block(bus, request.get(), waitMs_, &error));
  dbus_error_free(&error);
  registryAnswered_ = reply && std::string_view(dbus_message_get_signature(reply.get())) == "a(so)";
  return registryAnswered_;
}

bool AtspiSession::isProcessTrusted() {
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

std::optional<Unavailable> AtspiSession::unavailable() {
  if (ready()) return std::nullopt;
  GError* error = nullptr;
  auto session = adoptObject(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (error) g_error_free(error);
  if (session) return std::nullopt;
  return Unavailable{"no_session", "no session bus: run quorvel inside the desktop session"};
}

}  // namespace quorvel::platform::linuxdesktop
