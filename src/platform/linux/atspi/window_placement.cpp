#include "platform/linux/atspi/window_placement.h"

#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/atspi_roles.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {

WindowPlacement::WindowPlacement(bool wayland, std::unique_ptr<CompositorWindows> compositor)
    : wayland_(wayland), compositor_(std::move(compositor)) {}

FrameReading WindowPlacement::frameOf(AtspiAccessible* accessible, AtspiRole role, RequestLog& log) {
  if (wayland_ && compositor_ && isWindowRole(role)) {
    ErrorSink sink(log);
    guint pid = atspi_accessible_get_process_id(accessible, sink.out());
    GMemoryOwned<gchar> title(sink.failed() ? nullptr : atspi_accessible_get_name(accessible, sink.out()));
    if (!sink.failed() && title) {
      if (auto frame = compositor_->frameOf(static_cast<int>(pid), title.get())) {
        return {Point{double(frame->x), double(frame->y)}, Size{double(frame->width), double(frame->height)}};
      }
    }
  }
  std::optional<AtspiRect> extents = extentsOf(accessible, log);
  if (!extents) return {};
  FrameReading reading{std::nullopt, Size{double(extents->width), double(extents->height)}};
  if (!wayland_) reading.position = Point{double(extents->x), double(extents->y)};
  return reading;
}

}  // namespace quorvel::platform::linuxdesktop
