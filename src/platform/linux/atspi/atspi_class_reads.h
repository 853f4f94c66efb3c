#pragma once

#include <atspi/atspi.h>

#include <optional>
#include <vector>

#include "platform/attribute_value.h"
#include "platform/linux/atspi/request_budget.h"

namespace quorvel::platform::linuxdesktop {

struct ClassAndId {
  std::optional<AttributeValue> classes;
  std::optional<AttributeValue> id;
};

/// One element's class list and id, without libatspi keeping a copy of
/// every attribute of every element read (it would, for each one, for as long
/// as the element lives). None when no answer came; an error answer reads as
/// an element without either.
std::optional<ClassAndId> readClassAndIdNow(AtspiAccessible* accessible, RequestLog& log);

struct ClassListsRead {
  /// In the order asked; none where no answer came in time (an error
  /// answer reads as an element without class list and id).
  std::vector<std::optional<ClassAndId>> answers;
  bool timedOut = false;
};

/// The class lists and ids of many elements, asked all at once and awaited
/// together: the application answers them in one go, and this process is not
/// woken once per element. All wait at the same time, so the whole read is
/// bounded by about one request timeout (and cut short by an ending).
ClassListsRead readClassListsTogether(const std::vector<AtspiAccessible*>& accessibles, RequestLog& log);

}  // namespace quorvel::platform::linuxdesktop
