#include "platform/linux/atspi_children.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>

#include "platform/linux/atspi_error.h"
#include "platform/linux/atspi_timeouts.h"

// Turns an (so) of an answer into libatspi's element for it, the way libatspi
// reads the lists of its own Collection answers. Exported, though not in its
// headers; weak, so that a libatspi without it still links and falls back
// to asking child by child.
extern "C" AtspiAccessible* _atspi_dbus_consume_accessible(DBusMessageIter* iter) __attribute__((weak));

namespace quorvel::platform::linuxdesktop {
namespace {

// Beyond this, a list is not believed (Chromium's widest lists hold a few
// thousand rows).
constexpr int kMaxChildren = 100000;

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessageOwned = std::unique_ptr<DBusMessage, MessageUnref>;

std::optional<ChildObjects> askChildByChild(AtspiAccessible* parent) {
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(parent, sink.out());
  if (sink.failed()) return std::nullopt;
  ChildObjects children;
  for (gint i = 0; i < count && i < kMaxChildren; ++i) {
    ErrorSink childSink;
    auto child = adoptObject(atspi_accessible_get_child_at_index(parent, i, childSink.out()));
    if (!childSink.failed() && child) children.push_back(std::move(child));
  }
  return children;
}

}  // namespace

std::optional<ChildObjects> childObjects(AtspiAccessible* parent) {
  AtspiObject* object = ATSPI_OBJECT(parent);
  if (!_atspi_dbus_consume_accessible || !object || !object->app || !object->app->bus || !object->app->bus_name ||
      !object->path) {
    return askChildByChild(parent);
  }
  MessageOwned call(
      dbus_message_new_method_call(object->app->bus_name, object->path, "org.a11y.atspi.Accessible", "GetChildren"));
  if (!call) return std::nullopt;
  DBusError error;
  dbus_error_init(&error);
  gint64 started = g_get_monotonic_time();
  MessageOwned reply(
      dbus_connection_send_with_reply_and_block(object->app->bus, call.get(), currentRequestTimeout(), &error));
  if (!reply) {
    bool unknownMethod = dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_METHOD);
    dbus_error_free(&error);
    if (unknownMethod) return askChildByChild(parent);  // an older toolkit bridge
    noteTimedOutRequest(started);
    return std::nullopt;
  }
  if (!dbus_message_has_signature(reply.get(), "a(so)")) return std::nullopt;
  DBusMessageIter iter, list;
  dbus_message_iter_init(reply.get(), &iter);
  dbus_message_iter_recurse(&iter, &list);
  ChildObjects children;
  while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT && children.size() < kMaxChildren) {
    // Moves past the entry; null for the null object.
    if (auto child = adoptObject(_atspi_dbus_consume_accessible(&list))) children.push_back(std::move(child));
  }
  return children;
}

}  // namespace quorvel::platform::linuxdesktop
