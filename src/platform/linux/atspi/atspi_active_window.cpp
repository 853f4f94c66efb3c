#include "platform/linux/atspi/atspi_active_window.h"

#include "platform/linux/atspi/atspi_error.h"
#include "platform/linux/glib_owned.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Applications keep a handful of top-level windows; a list longer than this
// is not searched further.
constexpr gint maxWindows = 32;

bool isActive(AtspiAccessible* window) {
  GObjectOwned<AtspiStateSet> states(atspi_accessible_get_state_set(window));
  return states && atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE);
}

}  // namespace

std::optional<Pid> activeWindowProcess(const std::vector<DesktopApplications::Entry>& applications) {
  for (const auto& entry : applications) {
    ErrorSink sink;
    gint count = atspi_accessible_get_child_count(entry.application.get(), sink.out());
    if (sink.failed()) continue;
    for (gint i = 0; i < count && i < maxWindows; ++i) {
      ErrorSink childSink;
      GObjectOwned<AtspiAccessible> window(atspi_accessible_get_child_at_index(entry.application.get(), i, childSink.out()));
      if (window && isActive(window.get())) return entry.pid;
    }
  }
  return std::nullopt;
}

std::vector<std::string> windowTitles(AtspiAccessible* application) {
  std::vector<std::string> titles;
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(application, sink.out());
  if (sink.failed()) return titles;
  for (gint i = 0; i < count && i < maxWindows; ++i) {
    ErrorSink childSink;
    GObjectOwned<AtspiAccessible> window(atspi_accessible_get_child_at_index(application, i, childSink.out()));
    if (!window) continue;
    ErrorSink nameSink;
    GMemoryOwned<gchar> name(atspi_accessible_get_name(window.get(), nameSink.out()));
    if (!name || !*name.get()) continue;
    if (isActive(window.get())) {
      titles.insert(titles.begin(), name.get());
    } else {
      titles.emplace_back(name.get());
    }
  }
  return titles;
}

}  // namespace quorvel::platform::linuxdesktop
