#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/wayland/wayland_connection.h"

struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace quorvel::platform::linuxdesktop {

/// The application windows of a wlroots compositor, as its foreign-toplevel
/// list tells them (title, application id, whether active), and the request
/// to bring one to the front. Kept current by the compositor's events on the
/// main loop. Main thread.
class WaylandToplevels {
 public:
  /// Null when the compositor offers no toplevel list (or no seat).
  static std::unique_ptr<WaylandToplevels> create(WaylandConnection& connection);
  ~WaylandToplevels();

  /// Brings to the front the window titled as one of `titles` (exactly, or
  /// followed by a dash and the application's name); false when none is listed.
  bool activate(const std::vector<std::string>& titles);
  /// The application id of the window the compositor marks activated.
  std::optional<std::string> activeAppId() const;
  /// How many windows are listed.
  std::size_t size() const { return toplevels_.size(); }

 private:
  struct Toplevel {
    WaylandToplevels* owner;
    zwlr_foreign_toplevel_handle_v1* handle;
    std::string title, pendingTitle;
    std::string appId, pendingAppId;
    bool activated = false, pendingActivated = false;
  };
  WaylandToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager, wl_seat* seat);

  static void added(void* data, zwlr_foreign_toplevel_manager_v1* manager, zwlr_foreign_toplevel_handle_v1* handle);
  static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager);

  WaylandConnection& connection_;
  zwlr_foreign_toplevel_manager_v1* manager_;
  wl_seat* seat_;
  std::list<Toplevel> toplevels_;  // stable: each handle's listener points at its entry
};

}  // namespace quorvel::platform::linuxdesktop
