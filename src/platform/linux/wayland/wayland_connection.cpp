#include "platform/linux/wayland/wayland_connection.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace quorvel::platform::linuxdesktop {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Sends what is queued, waiting for room in the socket until the deadline.
bool flushUntil(wl_display* display, Clock::time_point deadline) {
  while (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) return false;
    pollfd p{wl_display_get_fd(display), POLLOUT, 0};
    int left = millisecondsLeft(deadline);
    if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
  }
  return true;
}

void syncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener = {syncDone};

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(std::chrono::milliseconds timeout) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
  if (!connection->roundtrip(timeout)) return nullptr;
  return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
  static const wl_registry_listener listener = {&WaylandConnection::global, &WaylandConnection::globalRemove};
  registry_.reset(wl_display_get_registry(display_));
  wl_registry_add_listener(registry_.get(), &listener, this);
  watch_ = g_unix_fd_add(
      wl_display_get_fd(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer self) -> gboolean {
        auto* connection = static_cast<WaylandConnection*>(self);
        connection->serve();
        if (connection->alive()) return G_SOURCE_CONTINUE;
        connection->watch_ = 0;
        return G_SOURCE_REMOVE;
      },
      this);
}

WaylandConnection::~WaylandConnection() {
  if (watch_) g_source_remove(watch_);
  registry_.reset();
  wl_display_disconnect(display_);
}

void WaylandConnection::global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
  static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface ? interface : "", version});
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& globals = static_cast<WaylandConnection*>(data)->globals_;
  std::erase_if(globals, [name](const Global& g) { return g.name == name; });
}

const WaylandConnection::Global* WaylandConnection::find(const std::string& interface) const {
  for (const Global& g : globals_) {
    if (g.interface == interface) return &g;
  }
  return nullptr;
}

void* WaylandConnection::bind(const Global& global, const wl_interface* interface, std::uint32_t version) {
  return wl_registry_bind(registry_.get(), global.name, interface, std::min(version, global.version));
}

bool WaylandConnection::alive() const { return wl_display_get_error(display_) == 0; }

void WaylandConnection::flush() {
  if (alive()) flushUntil(display_, Clock::now() + std::chrono::milliseconds(250));
}

void WaylandConnection::serve() {
  if (!alive()) return;
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
  if (!alive() && !lostCalled_) {
    lostCalled_ = true;
    if (lost_) lost_();
  }
}

bool WaylandConnection::roundtrip(std::chrono::milliseconds timeout) {
  if (!alive()) return false;
  Clock::time_point deadline = Clock::now() + timeout;
  bool done = false;
  WaylandOwned<wl_callback> callback(wl_display_sync(display_));
  wl_callback_add_listener(callback.get(), &syncListener, &done);
  if (!flushUntil(display_, deadline)) return false;
  while (!done && alive()) {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    if (done) {
      wl_display_cancel_read(display_);
      break;
    }
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    int left = millisecondsLeft(deadline);
    if (left == 0 || ::poll(&p, 1, left) <= 0) {
      wl_display_cancel_read(display_);
      return false;  // the callback is destroyed; a late answer is dropped
    }
    wl_display_read_events(display_);
    wl_display_dispatch_pending(display_);
  }
  return done;
}

}  // namespace quorvel::platform::linuxdesktop
