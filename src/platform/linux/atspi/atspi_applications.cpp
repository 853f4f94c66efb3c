#include "platform/linux/atspi/atspi_applications.h"

#include "platform/linux/atspi/atspi_error.h"

namespace quorvel::platform::linuxdesktop {

const std::vector<DesktopApplications::Entry>& DesktopApplications::list() {
  double now = g_get_monotonic_time() / 1e6;
  if (!frozen_ && (count_ < 0 || now - checkedAt_ >= reuseSeconds)) check(now);
  return entries_;
}

void DesktopApplications::refresh() {
  if (!frozen_) check(g_get_monotonic_time() / 1e6);
}

void DesktopApplications::relist() {
  if (frozen_) return;
  count_ = -1;
  check(g_get_monotonic_time() / 1e6);
}

void DesktopApplications::check(double now) {
  checkedAt_ = now;
  auto desktop = adoptObject(atspi_get_desktop(0));
  if (!desktop) {
    entries_.clear();
    count_ = -1;
    return;
  }
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(desktop.get(), sink.out());
  if (sink.failed()) count = 0;
  if (count != count_ || now - listedAt_ > maxAgeSeconds) {
    // An application keeps its name: asking again would only wait on one that
    // is frozen.
    std::vector<Entry> previous;
    previous.swap(entries_);
    auto knownName = [&previous](AtspiAccessible* app, Pid pid) -> std::optional<std::optional<std::string>> {
      for (const Entry& entry : previous) {
        if (entry.pid == pid && entry.application.get() == app) return entry.name;
      }
      return std::nullopt;
    };
    for (gint i = 0; i < count; ++i) {
      ErrorSink childSink;
      auto app = adoptObject(atspi_accessible_get_child_at_index(desktop.get(), i, childSink.out()));
      if (!app) continue;
      ErrorSink pidSink;
      guint pid = atspi_accessible_get_process_id(app.get(), pidSink.out());
      if (pidSink.failed()) continue;
      std::optional<std::string> display;
      if (auto known = knownName(app.get(), static_cast<Pid>(pid))) {
        display = *known;
      } else {
        ErrorSink nameSink;
        GMemoryOwned<gchar> name(atspi_accessible_get_name(app.get(), nameSink.out()));
        if (name && *name) display = std::string(name.get());
      }
      entries_.push_back({static_cast<Pid>(pid), std::move(app), std::move(display)});
    }
    count_ = count;
    listedAt_ = now;
  }
}

GObjectOwned<AtspiAccessible> DesktopApplications::find(Pid pid) {
  for (const Entry& entry : list()) {
    if (entry.pid == pid) return retainObject(entry.application.get());
  }
  return nullptr;
}

}  // namespace quorvel::platform::linuxdesktop
