#pragma once

namespace quorvel::platform::linuxdesktop {

/// Whether the session runs a Wayland compositor, where X means reach only
/// Xwayland applications.
bool isWaylandSession();

}  // namespace quorvel::platform::linuxdesktop
