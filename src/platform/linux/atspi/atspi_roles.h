#pragma once

#include <atspi/atspi.h>

#include <string_view>

namespace quorvel::platform::linuxdesktop {

/// The role name (platform/roles.h: button, staticText, ...) that the logic tests,
/// for an AT-SPI role.
std::string_view axRoleFor(AtspiRole role);

/// The subrole of windows and terminals (roles.h); empty for everything else.
std::string_view axSubroleFor(AtspiRole role);

/// Roles whose own text is their value (static texts, text fields), so their
/// text is not split into static-text children.
bool roleOwnsItsText(AtspiRole role);

/// Roles that are windows of an application.
bool isWindowRole(AtspiRole role);
/// A web document (roles::webArea).
bool isDocumentRole(AtspiRole role);

}  // namespace quorvel::platform::linuxdesktop
