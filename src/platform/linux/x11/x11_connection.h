#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/session_kind.h"

namespace quorvel::platform::linuxdesktop {

/// One connection to the X server named by DISPLAY. Several are kept, one per
/// concern, so that a slow round trip on one never delays another.
class XConnection {
 public:
  /// None when no X server answers.
  static std::unique_ptr<XConnection> open();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  /// Serves the connection's events on the main loop: the handler runs on the
  /// main thread whenever events are waiting, and reads them all.
  void watch(std::function<void()> handler);

  /// A small unmapped window of our own, for selections and timestamps.
  Window helperWindow();
  /// The server's current time, from a property change on the helper window.
  Time serverTime();

 private:
  explicit XConnection(Display* display) : display_(display) {}

  Display* display_;
  Window helper_ = None;
  struct Source;
  Source* source_ = nullptr;
};

/// Called once, on whichever thread noticed, when a connection to the X
/// server breaks. Every connection is dead from then on (its calls fail and
/// return) and the process should end the orderly way; without a handler it
/// says so and exits 0 at once.
void setConnectionLostHandler(std::function<void()> handler);


}  // namespace quorvel::platform::linuxdesktop
