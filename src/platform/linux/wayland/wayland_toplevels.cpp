#include "platform/linux/wayland/wayland_toplevels.h"

#include "platform/linux/window_titles.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// With the connection's own wait, every first-use wait together stays under
// the 2 s an ending may take, whatever the compositor does.
constexpr std::chrono::milliseconds answerTimeout{250};
// Titles are short; a toplevel list longer than this is not kept further.
constexpr std::size_t maxTitle = 4096;
constexpr std::size_t maxToplevels = 512;

}  // namespace

std::unique_ptr<WaylandToplevels> WaylandToplevels::create(WaylandConnection& connection) {
  const auto* managerGlobal = connection.find(zwlr_foreign_toplevel_manager_v1_interface.name);
  const auto* seatGlobal = connection.find(wl_seat_interface.name);
  if (!managerGlobal || !seatGlobal) return nullptr;
  auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      connection.bind(*managerGlobal, &zwlr_foreign_toplevel_manager_v1_interface, 2));
  auto* seat = static_cast<wl_seat*>(connection.bind(*seatGlobal, &wl_seat_interface, 1));
  std::unique_ptr<WaylandToplevels> toplevels(new WaylandToplevels(connection, manager, seat));
  connection.roundtrip(answerTimeout);  // the windows open now
  return toplevels;
}

WaylandToplevels::WaylandToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager,
                                   wl_seat* seat)
    : connection_(connection), manager_(manager), seat_(seat) {
  static const zwlr_foreign_toplevel_manager_v1_listener listener = {&WaylandToplevels::added,
                                                                      &WaylandToplevels::finished};
  zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
}

WaylandToplevels::~WaylandToplevels() {
  for (Toplevel& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
  if (manager_) {
    zwlr_foreign_toplevel_manager_v1_stop(manager_);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
  }
  wl_seat_destroy(seat_);
  connection_.flush();
}

void WaylandToplevels::added(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  auto* self = static_cast<WaylandToplevels*>(data);
  if (self->toplevels_.size() >= maxToplevels) {
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    return;
  }
  Toplevel& t = self->toplevels_.emplace_back(Toplevel{self, handle, {}, {}, {}, {}});
  static const zwlr_foreign_toplevel_handle_v1_listener listener = {
      [](void* d, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        static_cast<Toplevel*>(d)->pendingTitle = std::string(title ? title : "").substr(0, maxTitle);
      },
      [](void* d, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        static_cast<Toplevel*>(d)->pendingAppId = std::string(appId ? appId : "").substr(0, maxTitle);
      },
      [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},      // output_enter
      [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},      // output_leave
      [](void* d, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* t = static_cast<Toplevel*>(d);
        t->pendingActivated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
          if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->pendingActivated = true;
        }
      },
      [](void* d, zwlr_foreign_toplevel_handle_v1*) {                   // done: the changes hold together
        auto* t = static_cast<Toplevel*>(d);
        t->title = t->pendingTitle;
        t->appId = t->pendingAppId;
        t->activated = t->pendingActivated;
      },
      [](void* d, zwlr_foreign_toplevel_handle_v1* handle) {            // closed
        auto* t = static_cast<Toplevel*>(d);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        t->owner->toplevels_.remove_if([handle](const Toplevel& other) { return other.handle == handle; });
      },
      [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},  // parent
  };
  t.pendingTitle.clear();
  t.pendingAppId.clear();
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, &t);
}

void WaylandToplevels::finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
  auto* self = static_cast<WaylandToplevels*>(data);
  wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
  self->manager_ = nullptr;
}

std::optional<std::string> WaylandToplevels::activeAppId() const {
  for (const Toplevel& t : toplevels_) {
    if (t.activated && !t.appId.empty()) return t.appId;
  }
  return std::nullopt;
}

bool WaylandToplevels::activate(const std::vector<std::string>& titles) {
  // Titles change with what the window shows: take the latest.
  connection_.roundtrip(answerTimeout);
  for (const std::string& title : titles) {
    for (const Toplevel& t : toplevels_) {
      // Browsers add their own name: "Meet - abc - Chromium".
      if (title.empty() || !titleMatches(t.title, title)) continue;
      zwlr_foreign_toplevel_handle_v1_activate(t.handle, seat_);
      connection_.flush();
      return connection_.alive();
    }
  }
  return false;
}

}  // namespace quorvel::platform::linuxdesktop
