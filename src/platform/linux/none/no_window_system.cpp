// A build without the X11 development files: no keys are watched or posted,
// no clipboard is written, no window is known to be in front. The dictation
// helper asks for the permission it cannot get, and says why.

#include "platform/linux/window_system.h"

namespace quorvel::platform::linuxdesktop {
namespace {

class NoKeyboard : public Keyboard, public KeyboardLayout {
 public:
  std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback) override { return nullptr; }
  std::unique_ptr<EventTap> createPointerTap(PointerTapCallback) override { return nullptr; }
  bool hardwareKeyDown(std::int64_t) override { return false; }
  std::uint64_t hardwareFlags() override { return 0; }
  std::unique_ptr<KeyEventSource> createEventSource() override { return nullptr; }
  std::optional<Unavailable> tapUnavailable() override {
    return Unavailable{"unsupported", "this build has no X11 backend: watching keys is not available"};
  }
  bool hasUnicodeLayout() override { return false; }
  std::optional<std::u16string> translateWithCommand(std::int64_t) override { return std::nullopt; }
};

class NoClipboard : public Clipboard {
 public:
  void prepareForNewContents(bool) override {}
  bool setString(std::string_view) override { return false; }
  bool setData(std::string_view, std::string_view) override { return false; }
};

class NoWindowSystem : public WindowSystem {
 public:
  Keyboard& keyboard() override { return keyboard_; }
  KeyboardLayout& keyboardLayout() override { return keyboard_; }
  Clipboard& clipboard() override { return clipboard_; }
  std::optional<Pid> activePid() override { return std::nullopt; }
  bool activate(Pid) override { return false; }
  std::string missing() override {
    return "this build has no X11 backend (the X11, XInput2 and XTest development files were missing when it was "
           "built): watching keys, pasting and the clipboard are not available";
  }

 private:
  NoKeyboard keyboard_;
  NoClipboard clipboard_;
};

}  // namespace

std::unique_ptr<WindowSystem> createWindowSystem(RunLoop&, std::function<void(const std::string&)>,
                                                 std::function<void()>) {
  return std::make_unique<NoWindowSystem>();
}

}  // namespace quorvel::platform::linuxdesktop
