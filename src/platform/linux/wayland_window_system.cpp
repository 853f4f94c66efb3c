// The window-system parts a Wayland compositor offers, over whatever else the
// build has (X11 reaches Xwayland applications only).

#include <memory>

#include "platform/linux/evdev_keyboard.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/wayland_clipboard.h"
#include "platform/linux/wayland_connection.h"
#include "platform/linux/window_system.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// How long the compositor may take to answer when first reached.
constexpr std::chrono::milliseconds connectTimeout{1000};

/// The clipboard through data control once the compositor has been reached
/// and offers it; else the other window system's.
class CompositorClipboard : public Clipboard {
 public:
  CompositorClipboard(Clipboard& fallback, RunLoop& loop, std::function<void()> lost)
      : fallback_(fallback), loop_(loop), lost_(std::move(lost)) {}

  void prepareForNewContents(bool currentHostOnly) override { current().prepareForNewContents(currentHostOnly); }
  bool setString(std::string_view text) override { return current().setString(text); }
  bool setData(std::string_view data, std::string_view type) override { return current().setData(data, type); }

 private:
  Clipboard& current() {
    if (!tried_) {
      tried_ = true;
      connection_ = WaylandConnection::open(connectTimeout);
      if (connection_) {
        connection_->onLost(lost_);
        clipboard_ = WaylandClipboard::create(*connection_, loop_);
      }
    }
    if (clipboard_) return *clipboard_;
    return fallback_;
  }

  Clipboard& fallback_;
  RunLoop& loop_;
  std::function<void()> lost_;
  bool tried_ = false;
  std::unique_ptr<WaylandConnection> connection_;
  std::unique_ptr<WaylandClipboard> clipboard_;  // destroyed before its connection
};

/// Keys from the kernel's input devices where this user may read them: no
/// Wayland protocol lets a client watch every key. Posting stays with the
/// other window system for now.
class DeviceKeyboard : public Keyboard {
 public:
  DeviceKeyboard(Keyboard& other, std::function<void(const std::string&)> say)
      : other_(other), say_(std::move(say)), devices_([this] { return openInputDevices("/dev/input", denied_); }) {}

  std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback callback) override {
    if (auto tap = devices_.createKeyboardTap(std::move(callback))) return tap;
    if (!told_) {
      told_ = true;
      std::string refused = denied_ > 0 ? std::to_string(denied_) + " of them refused" : "none found";
      say_("this is a Wayland session, where no application may watch every key: quorvel reads the keyboard "
           "devices instead, and can read none (/dev/input/event*: " + refused +
           "); add yourself to the \"input\" group (sudo usermod -aG input $USER) and log in again, "
           "or use an X11 session");
    }
    return nullptr;
  }
  std::unique_ptr<EventTap> createPointerTap(PointerTapCallback callback) override {
    return devices_.createPointerTap(std::move(callback));
  }
  bool hardwareKeyDown(std::int64_t keycode) override {
    return devices_.readable() ? devices_.hardwareKeyDown(keycode) : other_.hardwareKeyDown(keycode);
  }
  std::uint64_t hardwareFlags() override {
    return devices_.readable() ? devices_.hardwareFlags() : other_.hardwareFlags();
  }
  std::unique_ptr<KeyEventSource> createEventSource() override { return other_.createEventSource(); }

 private:
  Keyboard& other_;
  std::function<void(const std::string&)> say_;
  int denied_ = 0;
  EvdevKeyboard devices_;
  bool told_ = false;
};

class WaylandWindowSystem : public WindowSystem {
 public:
  WaylandWindowSystem(std::unique_ptr<WindowSystem> other, RunLoop& loop,
                      std::function<void(const std::string&)> say, std::function<void()> lost)
      : other_(std::move(other)),
        keyboard_(other_->keyboard(), std::move(say)),
        clipboard_(other_->clipboard(), loop, std::move(lost)) {}

  Keyboard& keyboard() override { return keyboard_; }
  KeyboardLayout& keyboardLayout() override { return other_->keyboardLayout(); }
  Clipboard& clipboard() override { return clipboard_; }
  std::optional<Pid> activePid() override { return other_->activePid(); }
  bool activate(Pid pid) override { return other_->activate(pid); }
  std::string missing() override { return other_->missing(); }

 private:
  std::unique_ptr<WindowSystem> other_;
  DeviceKeyboard keyboard_;
  CompositorClipboard clipboard_;
};

}  // namespace

std::unique_ptr<WindowSystem> withWayland(std::unique_ptr<WindowSystem> windows, RunLoop& loop,
                                          std::function<void(const std::string&)> say, std::function<void()> lost) {
  if (!isWaylandSession()) return windows;
  return std::make_unique<WaylandWindowSystem>(std::move(windows), loop, say, [say, lost] {
    say("lost the connection to the Wayland compositor; ending");
    lost();
  });
}

}  // namespace quorvel::platform::linuxdesktop
