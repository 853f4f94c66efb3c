#pragma once

#include <wayland-client.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform::linuxdesktop {

/// Owns a Wayland proxy whose interface has no destructor request (registry,
/// callback, seat of version 1..4): destroying it is forgetting it locally.
struct WaylandProxyDestroy {
  void operator()(void* proxy) const {
    if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
  }
};
template <typename T>
using WaylandOwned = std::unique_ptr<T, WaylandProxyDestroy>;

/// A connection to the session's Wayland compositor, served on the GLib main
/// loop. Every wait on the compositor is bounded: a frozen compositor makes
/// a request fail, it never stops the helper. Main thread.
class WaylandConnection {
 public:
  /// A global the compositor offers, as the registry announced it.
  struct Global {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
  };

  /// Connects to $WAYLAND_DISPLAY and reads the compositor's globals; null
  /// when no compositor answers within `timeout`.
  static std::unique_ptr<WaylandConnection> open(std::chrono::milliseconds timeout);
  ~WaylandConnection();

  wl_display* display() const { return display_; }
  /// The global of this interface, when offered.
  const Global* find(const std::string& interface) const;
  /// Binds a global at the lower of `version` and what is offered.
  void* bind(const Global& global, const wl_interface* interface, std::uint32_t version);

  /// Sends what is queued and waits until the compositor has handled it,
  /// dispatching events meanwhile; false when it did not within `timeout`
  /// or the connection failed.
  bool roundtrip(std::chrono::milliseconds timeout);
  /// Sends queued requests without waiting for the compositor.
  void flush();
  /// Whether the connection still works.
  bool alive() const;
  /// Called once when the compositor closes the connection.
  void onLost(std::function<void()> lost) { lost_ = std::move(lost); }

 private:
  explicit WaylandConnection(wl_display* display);
  void serve();
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);

  wl_display* display_;
  WaylandOwned<wl_registry> registry_;
  std::vector<Global> globals_;
  unsigned watch_ = 0;
  bool lostCalled_ = false;
  std::function<void()> lost_;
};

}  // namespace quorvel::platform::linuxdesktop
