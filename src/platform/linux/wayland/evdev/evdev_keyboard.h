#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/wayland/evdev/evdev_key_names.h"
#include "platform/linux/wayland/evdev/evdev_key_stream.h"

namespace quorvel::platform::linuxdesktop {

/// One opened kernel input device.
struct InputDevice {
  InputDevice(int fd, std::string path, bool keys, bool pointer);
  InputDevice(InputDevice&& other) noexcept;
  InputDevice& operator=(InputDevice&&) = delete;
  ~InputDevice();

  int fd;
  std::string path;
  bool keys;     // a keyboard: letters, space, return
  bool pointer;  // buttons or a wheel
  unsigned watch = 0;
};

/// The keyboards and pointers under `directory` (/dev/input) that this user
/// may read, opened read-only and never grabbed; `denied` counts those it may
/// not. At most 64.
std::vector<InputDevice> openInputDevices(const std::string& directory, int& denied);

/// Keys and pointer activity read from the kernel's input devices, for
/// sessions where the window system lets no client watch every key
/// (Wayland). Everything the devices send is seen, nothing can be removed:
/// the compositor has the records already. Posts nothing. Main thread.
class EvdevKeyboard : public Keyboard {
 public:
  using Discover = std::function<std::vector<InputDevice>()>;
  explicit EvdevKeyboard(Discover discover);
  ~EvdevKeyboard() override;

  /// Null when no keyboard device can be read.
  std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback callback) override;
  std::unique_ptr<EventTap> createPointerTap(PointerTapCallback callback) override;
  bool hardwareKeyDown(std::int64_t keycode) override;
  std::uint64_t hardwareFlags() override;
  std::unique_ptr<KeyEventSource> createEventSource() override { return nullptr; }

  /// Whether any keyboard device could be read at the last look.
  bool readable();

 private:
  void open();
  void watch(InputDevice& device);
  /// False when the device is gone.
  bool read(InputDevice& device);
  std::vector<int> keysDown();
  void stopKeys();
  void stopPointer();

  Discover discover_;
  EvdevKeyNames names_;
  EvdevKeyStream stream_;
  std::list<InputDevice> devices_;  // stable: watches point at them
  bool opened_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
