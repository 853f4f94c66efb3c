#include "platform/linux/atspi/atspi_children.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>

#include "platform/linux/atspi/atspi_bus_call.h"
#include "platform/linux/atspi/atspi_error.h"

// Turns an (so) of an answer into libatspi's element for it, the way libatspi
// reads the lists of its own Collection answers. Exported, though not in its
// headers; weak, so that a libatspi without it still links and falls back
// to asking child by child.
extern "C" AtspiAccessible* _atspi_dbus_consume_accessible(DBusMessageIter* iter) __attribute__((weak));

namespace quorvel::platform::linuxdesktop {
namespace {

// Beyond this, a list is not believed (Chromium's widest lists hold a few
// thousand rows).
constexpr int maxChildren = 100000;

std::optional<ChildObjects> askChildByChild(AtspiAccessible* parent, RequestLog& log) {
  ErrorSink sink(log);
  gint count = atspi_accessible_get_child_count(parent, sink.out());
  if (sink.failed()) return std::nullopt;
  ChildObjects children;
  for (gint i = 0; i < count && i < maxChildren; ++i) {
    ErrorSink childSink(log);
    auto child = adoptObject(atspi_accessible_get_child_at_index(parent, i, childSink.out()));
    if (!childSink.failed() && child) children.push_back(std::move(child));
  }
  return children;
}

}  // namespace

bool childListsReadable() { return _atspi_dbus_consume_accessible != nullptr; }

std::optional<ChildObjects> childObjectsIn(DBusMessage* reply) {
  if (!childListsReadable() || !dbus_message_has_signature(reply, "a(so)")) return std::nullopt;
  DBusMessageIter iter, list;
  dbus_message_iter_init(reply, &iter);
  dbus_message_iter_recurse(&iter, &list);
  ChildObjects children;
  while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT && children.size() < maxChildren) {
    // Moves past the entry; null for the null object.
    if (auto child = adoptObject(_atspi_dbus_consume_accessible(&list))) children.push_back(std::move(child));
  }
  return children;
}

std::optional<ChildObjects> childObjects(AtspiAccessible* parent, RequestLog& log) {
  if (!childListsReadable()) return askChildByChild(parent, log);
  std::optional<BusCall> call = sendToAccessible(parent, "org.a11y.atspi.Accessible", "GetChildren");
  if (!call) return askChildByChild(parent, log);
  DBusMessageOwned reply = awaitAnswer(*call, log);
  if (!reply) return std::nullopt;
  if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) {
    if (dbus_message_is_error(reply.get(), DBUS_ERROR_UNKNOWN_METHOD)) return askChildByChild(parent, log);  // an older bridge
    if (dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY)) log.failed(call->started);
    return std::nullopt;
  }
  return childObjectsIn(reply.get());
}

}  // namespace quorvel::platform::linuxdesktop
