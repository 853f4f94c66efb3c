#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi/atspi_applications.h"
#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// The process whose top-level window the toolkits mark active, for window
/// systems that do not tell clients which window is in front (Wayland): the
/// toolkit learns it from the compositor. None when no listed application
/// marks one (or the applications are not on the accessibility bus).
std::optional<Pid> activeWindowProcess(const std::vector<DesktopApplications::Entry>& applications);

/// The titles of an application's top-level windows, the active one first.
std::vector<std::string> windowTitles(AtspiAccessible* application);

}  // namespace quorvel::platform::linuxdesktop
