#pragma once

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/atspi/request_budget.h"

namespace quorvel::platform::linuxdesktop {

struct DBusMessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
struct DBusPendingCallUnref {
  void operator()(DBusPendingCall* pending) const {
    dbus_pending_call_cancel(pending);
    dbus_pending_call_unref(pending);
  }
};
struct DBusConnectionUnref {
  void operator()(DBusConnection* connection) const { dbus_connection_unref(connection); }
};
using DBusMessageOwned = std::unique_ptr<DBusMessage, DBusMessageUnref>;
using DBusConnectionOwned = std::unique_ptr<DBusConnection, DBusConnectionUnref>;
using DBusPendingCallOwned = std::unique_ptr<DBusPendingCall, DBusPendingCallUnref>;

/// A request to an accessible's application, made without libatspi (for what
/// it cannot ask, or would keep): sent now, to be awaited with awaitAnswer.
struct BusCall {
  // Held: libatspi lets go of an application's connection when the
  // application leaves the bus, which may happen while the answer is awaited.
  DBusConnectionOwned bus;
  DBusPendingCallOwned pending;
  gint64 started = 0;
};

/// Sends `method` of `interface` (with these whole-number arguments) to the accessible; none when it has no
/// application to ask.
std::optional<BusCall> sendToAccessible(AtspiAccessible* accessible, const char* interface, const char* method,
                                       const std::vector<dbus_int32_t>& arguments = {});

/// The answer (a reply or an error), or none once the request has waited
/// longer than the request timeout as it stands now, as libatspi waits: so an
/// ending, which sets that timeout to a millisecond from another thread, cuts
/// the wait short. The connection is served meanwhile (events included).
/// A wait that ran out is told to the log.
DBusMessageOwned awaitAnswer(BusCall& call, RequestLog& log);

/// The same request of many accessibles, sent a few dozen at a time and
/// awaited together: the application answers them in one go and this
/// process is not woken once per element. Each answer (a reply or an error)
/// is handed to `take` with the index of its accessible as it is awaited, and
/// freed after. True when a wait ran out (a frozen application, or an
/// ending): the rest is then neither awaited nor asked.
bool askTogether(const std::vector<AtspiAccessible*>& accessibles, const char* interface, const char* method,
                 const std::vector<dbus_int32_t>& arguments, RequestLog& log,
                 const std::function<void(std::size_t index, DBusMessage* answer)>& take);

}  // namespace quorvel::platform::linuxdesktop
