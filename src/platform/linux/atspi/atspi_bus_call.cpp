#include "platform/linux/atspi/atspi_bus_call.h"

#include <algorithm>
#include <optional>

#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_timeouts.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// How often a wait looks again at the request timeout.
constexpr gint64 kSliceMs = 20;

}  // namespace

std::optional<BusCall> sendToAccessible(AtspiAccessible* accessible, const char* interface, const char* method) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  if (!object || !object->app || !object->app->bus || !object->app->bus_name || !object->path) return std::nullopt;
  DBusMessageOwned message(dbus_message_new_method_call(object->app->bus_name, object->path, interface, method));
  if (!message) return std::nullopt;
  DBusPendingCall* pending = nullptr;
  // libdbus's own timeout is only a backstop: awaitAnswer decides.
  if (!dbus_connection_send_with_reply(object->app->bus, message.get(), &pending, currentRequestTimeout() + 1000) ||
      !pending) {
    return std::nullopt;
  }
  return BusCall{object->app->bus, DBusPendingCallOwned(pending), g_get_monotonic_time()};
}

DBusMessageOwned awaitAnswer(BusCall& call) {
  while (!dbus_pending_call_get_completed(call.pending.get())) {
    gint64 waitedMs = (g_get_monotonic_time() - call.started) / 1000;
    gint64 leftMs = gint64(currentRequestTimeout()) - waitedMs;
    if (leftMs <= 0 || !dbus_connection_read_write_dispatch(call.bus, int(std::min(leftMs, kSliceMs)))) {
      noteTimedOutRequest(call.started);
      return nullptr;
    }
  }
  return DBusMessageOwned(dbus_pending_call_steal_reply(call.pending.get()));
}

}  // namespace quorvel::platform::linuxdesktop
