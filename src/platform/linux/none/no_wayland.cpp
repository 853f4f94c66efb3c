// A build without the Wayland development files: the window system stays
// what the build otherwise has.

#include "platform/linux/window_system.h"

namespace quorvel::platform::linuxdesktop {

std::unique_ptr<WindowSystem> withWayland(std::unique_ptr<WindowSystem> windows, RunLoop&,
                                          std::function<void(const std::string&)>, std::function<void()>,
                                          ToolkitWindows, PortalSettings) {
  return windows;
}

}  // namespace quorvel::platform::linuxdesktop
