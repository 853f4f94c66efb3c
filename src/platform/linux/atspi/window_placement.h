#pragma once

#include <atspi/atspi.h>

#include <memory>
#include <optional>

#include "platform/attribute_value.h"
#include "platform/linux/atspi/request_budget.h"
#include "platform/linux/compositor_windows.h"

namespace quorvel::platform::linuxdesktop {

/// A frame as the logic reads it: where on the screen, and how large. Either
/// may be unknown.
struct FrameReading {
  std::optional<Point> position;
  std::optional<Size> size;
};

/// Where an element is on the screen. Under X11 an accessible's extents are
/// in screen coordinates. A Wayland client does not know where the
/// compositor shows its windows, so its extents start at 0,0 wherever the
/// window is: there a window's place comes from the compositor where it tells
/// it, and is otherwise unknown rather than made up.
class WindowPlacement {
 public:
  /// `compositor` may be null (it does not tell where windows are).
  WindowPlacement(bool wayland, std::unique_ptr<CompositorWindows> compositor);

  FrameReading frameOf(AtspiAccessible* accessible, AtspiRole role, RequestLog& log);

 private:
  bool wayland_;
  std::unique_ptr<CompositorWindows> compositor_;
};

}  // namespace quorvel::platform::linuxdesktop
