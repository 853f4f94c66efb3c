// The window-system part of the Linux backend on X11.

#include <cstdlib>

#include "platform/linux/window_system.h"
#include "platform/linux/x11/x11_clipboard.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_desktop.h"
#include "platform/linux/x11/x11_keyboard.h"

namespace quorvel::platform::linuxdesktop {
namespace {

class X11WindowSystem : public WindowSystem {
 public:
  X11WindowSystem(RunLoop& loop, std::function<void(const std::string&)> say, std::function<void()> lost)
      : keyboard_(loop, std::move(say)) {
    setConnectionLostHandler(std::move(lost));
  }

  Keyboard& keyboard() override { return keyboard_; }
  KeyboardLayout& keyboardLayout() override { return keyboard_; }
  Clipboard& clipboard() override { return clipboard_; }
  std::optional<Pid> activePid() override { return desktop_.activePid(); }
  std::optional<std::string> activeWindowClass() override { return desktop_.activeWindowClass(); }
  bool activate(Pid pid) override { return desktop_.activate(pid); }
  std::string missing() override {
    const char* display = std::getenv("DISPLAY");
    if (isWaylandSession() || (display && *display)) return "";
    return "no X display: DISPLAY is not set, and watching keys, pasting and the clipboard need an X server";
  }

 private:
  X11Desktop desktop_;
  X11Keyboard keyboard_;
  X11Clipboard clipboard_;
};

}  // namespace

std::unique_ptr<WindowSystem> createWindowSystem(RunLoop& loop, std::function<void(const std::string&)> say,
                                                 std::function<void()> lost) {
  return std::make_unique<X11WindowSystem>(loop, std::move(say), std::move(lost));
}

}  // namespace quorvel::platform::linuxdesktop
