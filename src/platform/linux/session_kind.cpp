#include "platform/linux/session_kind.h"

#include <cstdlib>
#include <cstring>

namespace quorvel::platform::linuxdesktop {

bool isWaylandSession() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland);
}

}  // namespace quorvel::platform::linuxdesktop
