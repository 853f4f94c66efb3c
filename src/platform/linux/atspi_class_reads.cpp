#include "platform/linux/atspi_class_reads.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/atspi_error.h"
#include "platform/linux/atspi_timeouts.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Requests in flight at once: well inside any bus's limit on pending replies.
constexpr std::size_t kChunk = 32;

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
struct PendingUnref {
  void operator()(DBusPendingCall* pending) const {
    dbus_pending_call_cancel(pending);
    dbus_pending_call_unref(pending);
  }
};
using MessageOwned = std::unique_ptr<DBusMessage, MessageUnref>;
using PendingOwned = std::unique_ptr<DBusPendingCall, PendingUnref>;

TextList classNames(const char* classes) {
  TextList list;
  const char* start = classes;
  while (*start) {
    const char* end = std::strchr(start, ' ');
    if (!end) end = start + std::strlen(start);
    if (end > start) list.emplace_back(start, end);
    start = *end ? end + 1 : end;
  }
  return list;
}

/// A GetAttributes reply: a{ss}.
std::optional<ClassAndId> parseAttributes(DBusMessage* reply) {
  if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return std::nullopt;
  DBusMessageIter iter, dict;
  if (!dbus_message_iter_init(reply, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
    return std::nullopt;
  }
  ClassAndId found;
  dbus_message_iter_recurse(&iter, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) return std::nullopt;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (!dbus_message_iter_next(&entry) || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
      return std::nullopt;
    }
    const char* value = nullptr;
    dbus_message_iter_get_basic(&entry, &value);
    if (std::strcmp(key, "class") == 0) found.classes = AttributeValue(classNames(value));
    if (std::strcmp(key, "id") == 0) found.id = AttributeValue(std::string(value));
  }
  return found;
}

bool isTimeout(DBusMessage* reply) {
  const char* error = dbus_message_get_error_name(reply);
  return error && (std::strcmp(error, DBUS_ERROR_NO_REPLY) == 0 || std::strcmp(error, DBUS_ERROR_TIMEOUT) == 0);
}

}  // namespace

std::optional<ClassAndId> readClassAndIdNow(AtspiAccessible* accessible) {
  AtspiObject* object = ATSPI_OBJECT(accessible);
  if (!object || !object->app || !object->app->bus || !object->app->bus_name || !object->path) return std::nullopt;
  MessageOwned call(
      dbus_message_new_method_call(object->app->bus_name, object->path, "org.a11y.atspi.Accessible", "GetAttributes"));
  if (!call) return std::nullopt;
  DBusError error;
  dbus_error_init(&error);
  gint64 started = g_get_monotonic_time();
  MessageOwned reply(
      dbus_connection_send_with_reply_and_block(object->app->bus, call.get(), currentRequestTimeout(), &error));
  if (!reply) {
    bool timedOut = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
    dbus_error_free(&error);
    if (!timedOut) return ClassAndId{};
    noteTimedOutRequest(started);
    return std::nullopt;
  }
  return parseAttributes(reply.get()).value_or(ClassAndId{});
}

ClassListsRead readClassListsTogether(const std::vector<AtspiAccessible*>& accessibles, int timeoutMs) {
  ClassListsRead read;
  read.answers.resize(accessibles.size());
  for (std::size_t begin = 0; begin < accessibles.size() && !read.timedOut; begin += kChunk) {
    std::size_t end = std::min(accessibles.size(), begin + kChunk);
    std::vector<std::pair<std::size_t, PendingOwned>> pending;
    for (std::size_t i = begin; i < end; ++i) {
      AtspiObject* object = ATSPI_OBJECT(accessibles[i]);
      if (!object || !object->app || !object->app->bus || !object->app->bus_name || !object->path) continue;
      MessageOwned call(dbus_message_new_method_call(object->app->bus_name, object->path, "org.a11y.atspi.Accessible",
                                                     "GetAttributes"));
      DBusPendingCall* sent = nullptr;
      if (!call || !dbus_connection_send_with_reply(object->app->bus, call.get(), &sent, timeoutMs) || !sent) continue;
      pending.emplace_back(i, PendingOwned(sent));
    }
    for (auto& [index, call] : pending) {
      dbus_pending_call_block(call.get());
      MessageOwned reply(dbus_pending_call_steal_reply(call.get()));
      if (!reply) continue;
      if (isTimeout(reply.get())) {
        read.timedOut = true;
        continue;
      }
      // Any other failure reads as a direct request's would: nothing there.
      read.answers[index] = parseAttributes(reply.get()).value_or(ClassAndId{});
    }
  }
  return read;
}

}  // namespace quorvel::platform::linuxdesktop
