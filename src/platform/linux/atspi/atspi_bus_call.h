#pragma once

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <memory>
#include <optional>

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
using DBusMessageOwned = std::unique_ptr<DBusMessage, DBusMessageUnref>;
using DBusPendingCallOwned = std::unique_ptr<DBusPendingCall, DBusPendingCallUnref>;

/// A request to an accessible's application, made without libatspi (for what
/// it cannot ask, or would keep): sent now, to be awaited with awaitAnswer.
struct BusCall {
  DBusConnection* bus = nullptr;
  DBusPendingCallOwned pending;
  gint64 started = 0;
};

/// Sends `method` of `interface` to the accessible; none when it has no
/// application to ask.
std::optional<BusCall> sendToAccessible(AtspiAccessible* accessible, const char* interface, const char* method);

/// The answer (a reply or an error), or none once the request has waited
/// longer than the request timeout as it stands now, as libatspi waits: so an
/// ending, which sets that timeout to a millisecond from another thread, cuts
/// the wait short. The connection is served meanwhile (events included).
/// A wait that ran out counts as a timed-out request.
DBusMessageOwned awaitAnswer(BusCall& call);

}  // namespace quorvel::platform::linuxdesktop
