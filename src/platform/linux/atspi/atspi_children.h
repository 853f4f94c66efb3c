#pragma once

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <optional>
#include <vector>

#include "platform/linux/atspi/request_budget.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

using ChildObjects = std::vector<GObjectOwned<AtspiAccessible>>;

/// The children of an element, in order, from one request where this libatspi
/// can turn the answer into elements (otherwise one request per child, as
/// libatspi asks); none when the element does not answer.
std::optional<ChildObjects> childObjects(AtspiAccessible* parent, RequestLog& log);

/// Whether answers to GetChildren can be turned into elements here (else
/// children are asked for one by one).
bool childListsReadable();
/// The children in a GetChildren answer; none for an error or a reply of
/// another form.
std::optional<ChildObjects> childObjectsIn(DBusMessage* reply);

}  // namespace quorvel::platform::linuxdesktop
