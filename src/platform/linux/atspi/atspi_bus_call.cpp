#include "platform/linux/atspi/atspi_bus_call.h"

#include <algorithm>
#include <optional>

#include "platform/linux/atspi/atspi_timeouts.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// How often a wait looks again at the request timeout.
constexpr gint64 sliceMs = 20;

// Requests in flight at once: well inside any bus's limit on pending replies.
constexpr std::size_t chunkSize = 32;

}  // namespace

std::optional<BusCall> sendToAccessible(AtspiAccessible* accessible, const char* interface, const char* method,
                                       const std::vector<dbus_int32_t>& arguments) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  if (!object || !object->app || !object->app->bus || !object->app->bus_name || !object->path) return std::nullopt;
  DBusMessageOwned message(dbus_message_new_method_call(object->app->bus_name, object->path, interface, method));
  if (!message) return std::nullopt;
  for (dbus_int32_t argument : arguments) {
    if (!dbus_message_append_args(message.get(), DBUS_TYPE_INT32, &argument, DBUS_TYPE_INVALID)) return std::nullopt;
  }
  DBusPendingCall* pending = nullptr;
  // No timeout of libdbus's: awaitAnswer decides, and a request without one
  // adds no timer to the main loop (libatspi's loop glue would attach one
  // and wake the loop for it, for every request).
  if (!dbus_connection_send_with_reply(object->app->bus, message.get(), &pending, DBUS_TIMEOUT_INFINITE) ||
      !pending) {
    return std::nullopt;
  }
  return BusCall{DBusConnectionOwned(dbus_connection_ref(object->app->bus)), DBusPendingCallOwned(pending),
                 g_get_monotonic_time()};
}

DBusMessageOwned awaitAnswer(BusCall& call, RequestLog& log) {
  while (!dbus_pending_call_get_completed(call.pending.get())) {
    gint64 waitedMs = (g_get_monotonic_time() - call.started) / 1000;
    gint64 leftMs = gint64(currentRequestTimeout()) - waitedMs;
    if (leftMs <= 0 || !dbus_connection_read_write_dispatch(call.bus.get(), int(std::min(leftMs, sliceMs)))) {
      log.failed(call.started);
      return nullptr;
    }
  }
  return DBusMessageOwned(dbus_pending_call_steal_reply(call.pending.get()));
}

bool askTogether(const std::vector<AtspiAccessible*>& accessibles, const char* interface, const char* method,
                 const std::vector<dbus_int32_t>& arguments, RequestLog& log,
                 const std::function<void(std::size_t index, DBusMessage* answer)>& take) {
  for (std::size_t begin = 0; begin < accessibles.size(); begin += chunkSize) {
    std::size_t end = std::min(accessibles.size(), begin + chunkSize);
    std::vector<std::pair<std::size_t, BusCall>> calls;
    for (std::size_t i = begin; i < end; ++i) {
      if (auto call = sendToAccessible(accessibles[i], interface, method, arguments)) calls.emplace_back(i, std::move(*call));
    }
    for (auto& [index, call] : calls) {
      DBusMessageOwned answer = awaitAnswer(call, log);
      if (!answer) return true;
      if (dbus_message_is_error(answer.get(), DBUS_ERROR_NO_REPLY)) {
        log.failed(call.started);
        return true;
      }
      take(index, answer.get());
    }
  }
  return false;
}

}  // namespace quorvel::platform::linuxdesktop
