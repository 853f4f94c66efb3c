#include "platform/linux/atspi/atspi_class_reads.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/atspi/atspi_bus_call.h"
#include "platform/linux/atspi/atspi_error.h"

namespace quorvel::platform::linuxdesktop {
namespace {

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


/// A GetAttributes answer as class list and id; none for no answer in time.
std::optional<ClassAndId> answerOf(BusCall& call, RequestLog& log) {
  DBusMessageOwned reply = awaitAnswer(call, log);
  if (!reply) return std::nullopt;
  if (dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY)) {
    log.failed(call.started);
    return std::nullopt;
  }
  // Any other failure reads as a libatspi request's would: nothing there.
  return parseAttributes(reply.get()).value_or(ClassAndId{});
}

}  // namespace

std::optional<ClassAndId> readClassAndIdNow(AtspiAccessible* accessible, RequestLog& log) {
  std::optional<BusCall> call = sendToAccessible(accessible, "org.a11y.atspi.Accessible", "GetAttributes");
  if (!call) return std::nullopt;
  return answerOf(*call, log);
}

ClassListsRead readClassListsTogether(const std::vector<AtspiAccessible*>& accessibles, RequestLog& log) {
  ClassListsRead read;
  read.answers.resize(accessibles.size());
  read.timedOut = askTogether(accessibles, "org.a11y.atspi.Accessible", "GetAttributes", {}, log,
                              [&](std::size_t index, DBusMessage* answer) {
                                // Any failure reads as a libatspi request's would: nothing there.
                                read.answers[index] = parseAttributes(answer).value_or(ClassAndId{});
                              });
  return read;
}

}  // namespace quorvel::platform::linuxdesktop
