#include "platform/linux/atspi_applications.h"

#include "platform/linux/atspi_error.h"

namespace quorvel::platform::linuxdesktop {

void DesktopApplications::drop() {
  for (const Entry& entry : entries_) g_object_unref(entry.application);
  entries_.clear();
}

const std::vector<DesktopApplications::Entry>& DesktopApplications::list() {
  double now = g_get_monotonic_time() / 1e6;
  // Asked several times within one pass: one look is enough.
  if (frozen_ || (count_ >= 0 && now - checkedAt_ < 0.2)) return entries_;
  checkedAt_ = now;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) {
    drop();
    count_ = -1;
    return entries_;
  }
  ErrorSink sink;
  gint count = atspi_accessible_get_child_count(desktop, sink.out());
  if (sink.failed()) count = 0;
  if (count != count_ || now - listedAt_ > maxAgeSeconds) {
    // An application keeps its name: asking again would only wait on one that
    // is frozen.
    std::vector<Entry> previous;
    previous.swap(entries_);
    auto knownName = [&previous](AtspiAccessible* app, Pid pid) -> std::optional<std::optional<std::string>> {
      for (const Entry& entry : previous) {
        if (entry.pid == pid && entry.application == app) return entry.name;
      }
      return std::nullopt;
    };
    for (gint i = 0; i < count; ++i) {
      ErrorSink childSink;
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, childSink.out());
      if (!app) continue;
      ErrorSink pidSink;
      guint pid = atspi_accessible_get_process_id(app, pidSink.out());
      if (pidSink.failed()) {
        g_object_unref(app);
        continue;
      }
      std::optional<std::string> display;
      if (auto known = knownName(app, static_cast<Pid>(pid))) {
        display = *known;
      } else {
        ErrorSink nameSink;
        gchar* name = atspi_accessible_get_name(app, nameSink.out());
        if (name && *name) display = std::string(name);
        g_free(name);
      }
      entries_.push_back({static_cast<Pid>(pid), app, std::move(display)});
    }
    for (const Entry& entry : previous) g_object_unref(entry.application);
    count_ = count;
    listedAt_ = now;
  }
  g_object_unref(desktop);
  return entries_;
}

AtspiAccessible* DesktopApplications::find(Pid pid) {
  for (const Entry& entry : list()) {
    if (entry.pid == pid) return static_cast<AtspiAccessible*>(g_object_ref(entry.application));
  }
  return nullptr;
}

}  // namespace quorvel::platform::linuxdesktop
