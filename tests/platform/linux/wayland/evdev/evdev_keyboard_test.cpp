// The device reader on recorded streams: pipes stand in for the kernel's
// devices, which the build machines do not have.

#include "platform/linux/wayland/evdev/evdev_keyboard.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include "platform/linux/xkb_key_codes.h"

namespace quorvel::platform::linuxdesktop {
namespace {

namespace Type = TapEventType;

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  void send(std::initializer_list<input_event> records) {
    for (const input_event& r : records) ASSERT_EQ(::write(write, &r, sizeof r), static_cast<ssize_t>(sizeof r));
  }
  void closeWrite() {
    ::close(write);
    write = -1;
  }
  ~Pipe() {
    if (write >= 0) ::close(write);
  }
};

input_event record(int type, int code, int value) {
  input_event e{};
  e.type = static_cast<std::uint16_t>(type);
  e.code = static_cast<std::uint16_t>(code);
  e.value = value;
  return e;
}

// Serves the main context until `done` or a generous bound of idle turns.
template <typename Done>
void serveUntil(Done done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

TEST(EvdevKeyboard, ReadsEveryDeviceUntilItGoes) {
  Pipe first, second;
  EvdevKeyboard keyboard([&] {
    std::vector<InputDevice> devices;
    devices.emplace_back(first.read, "first", true, false);
    devices.emplace_back(second.read, "second", true, true);
    return devices;
  });
  std::vector<TapEvent> keys;
  std::vector<std::uint32_t> pointer;
  auto tap = keyboard.createKeyboardTap([&](const TapEvent& e) {
    keys.push_back(e);
    return false;
  });
  ASSERT_TRUE(tap);
  auto pointerTap = keyboard.createPointerTap([&](const TapEvent& e) { pointer.push_back(e.type); });
  ASSERT_TRUE(pointerTap);

  first.send({record(EV_KEY, KEY_LEFTCTRL, 1), record(EV_SYN, SYN_REPORT, 0)});
  serveUntil([&] { return keys.size() == 1; });
  second.send({record(EV_KEY, KEY_A, 1), record(EV_KEY, KEY_A, 0), record(EV_KEY, BTN_LEFT, 1),
               record(EV_SYN, SYN_REPORT, 0)});
  serveUntil([&] { return keys.size() == 3 && pointer.size() == 1; });
  ASSERT_EQ(keys.size(), 3u);
  std::uint64_t ctrl = modifierBits(59)->device | modifierBits(59)->kind;
  EXPECT_EQ(keys[0].type, Type::FlagsChanged);
  EXPECT_EQ(keys[0].keycode, 59);  // left Control, by its XKB name
  EXPECT_EQ(keys[1].type, Type::KeyDown);
  EXPECT_EQ(keys[1].keycode, 0);  // the key at AC01
  EXPECT_EQ(keys[1].flags, ctrl);
  EXPECT_EQ(pointer, (std::vector<std::uint32_t>{Type::LeftMouseDown}));

  // The keyboard holding Control goes away: Control is no longer held.
  first.closeWrite();
  serveUntil([&] { return keys.size() == 4; });
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[3].type, Type::FlagsChanged);
  EXPECT_EQ(keys[3].flags, 0u);

  // After the tap ends nothing more is reported.
  tap.reset();
  second.send({record(EV_KEY, KEY_A, 1)});
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(keys.size(), 4u);
}

TEST(EvdevKeyboard, NoReadableKeyboardNoTap) {
  Pipe pointerOnly;
  EvdevKeyboard keyboard([&] {
    std::vector<InputDevice> devices;
    devices.emplace_back(::dup(pointerOnly.read), "mouse", false, true);
    return devices;
  });
  EXPECT_FALSE(keyboard.createKeyboardTap([](const TapEvent&) { return true; }));
  EXPECT_FALSE(keyboard.readable());
  ::close(pointerOnly.read);
  int denied = -1;
  EXPECT_TRUE(openInputDevices("/nonexistent", denied).empty());
  EXPECT_EQ(denied, 0);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
