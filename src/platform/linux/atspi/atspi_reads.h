#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/attribute.h"
#include "platform/attribute_value.h"
#include "platform/linux/atspi/accessibility_switch.h"
#include "platform/linux/atspi/atspi_children.h"
#include "platform/linux/atspi/window_placement.h"

namespace quorvel::platform::linuxdesktop {

/// The name of an application as the desktop listed it, when known.
using ApplicationName = std::function<std::optional<std::string>(AtspiAccessible*)>;

/// What a read needs besides the element.
struct ReadContext {
  AccessibilitySwitch& accessibilitySwitch;  // EnhancedUserInterface
  ApplicationName applicationName;           // window titles without the application's name
  WindowPlacement& placement;                // Position, Size
};

/// One attribute of an accessible, in the value kinds the logic reads
/// (docs/linux-accessibility.md has the table); no value when the read fails
/// or the attribute does not apply. Its requests report to `log`, which so
/// tells whether the read timed out.
std::optional<AttributeValue> readAccessible(AtspiAccessible* accessible, Attribute attribute,
                                             ReadContext& context, RequestLog& log);

std::optional<AtspiRole> roleOf(AtspiAccessible* accessible, RequestLog& log);
/// The role, where libatspi has it cached (after the first read of it),
/// without a log; asked for otherwise, bounded by the ask around it.
std::optional<AtspiRole> roleOf(AtspiAccessible* accessible);
/// Whether an element's children as AXChildren gives them take its own text
/// (the runs between its child objects).
bool childrenNeedText(AtspiRole role, const ChildObjects& objects);
/// An element's children as AXChildren gives them, from its child objects:
/// with the runs of its own text between them (read here where needed,
/// unless `ownTextRead` holds what was read of it: none for no text).
ElementList childrenFrom(AtspiAccessible* accessible, AtspiRole role, ChildObjects objects, RequestLog& log,
                         const std::optional<std::string>* ownTextRead = nullptr);
/// The class list and the DOM id, from one request.
std::pair<std::optional<AttributeValue>, std::optional<AttributeValue>> readClassAndId(AtspiAccessible* accessible,
                                                                                    RequestLog& log);
/// The frame as the application gives it (see WindowPlacement for what
/// its position means).
std::optional<AtspiRect> extentsOf(AtspiAccessible* accessible, RequestLog& log);

}  // namespace quorvel::platform::linuxdesktop
