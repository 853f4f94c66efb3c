#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/x11/x11_connection.h"
#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// The window manager's view through EWMH: which process owns the active
/// window, and asking it to activate a process's window. Any thread.
class X11Desktop {
 public:
  std::optional<Pid> activePid();
  /// The class of the active window (the second string of WM_CLASS:
  /// "XTerm", "Xfce4-terminal"); no value when it has none.
  std::optional<std::string> activeWindowClass();
  /// Sends the activation request for the process's most recent top-level
  /// window; false when it has none or there is no X server.
  bool activate(Pid pid);

 private:
  XConnection* connection();  // with mutex_ held
  std::optional<Window> activeWindow(XConnection& x);
  std::optional<Pid> pidOf(XConnection& x, Window window);

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  bool tried_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
