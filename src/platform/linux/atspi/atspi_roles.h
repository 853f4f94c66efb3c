#pragma once

#include <atspi/atspi.h>

#include <string>

namespace quorvel::platform::linuxdesktop {

/// The macOS role name ("AXButton", "AXStaticText", ...) that the logic tests,
/// for an AT-SPI role.
const char* axRoleFor(AtspiRole role);

/// A macOS-style subrole for windows; empty for everything else.
const char* axSubroleFor(AtspiRole role);

/// Roles whose own text is their value (static texts, text fields), so their
/// text is not split into static-text children.
bool roleOwnsItsText(AtspiRole role);

/// Roles that are windows of an application.
bool isWindowRole(AtspiRole role);
/// A web document ("AXWebArea").
bool isDocumentRole(AtspiRole role);

}  // namespace quorvel::platform::linuxdesktop
