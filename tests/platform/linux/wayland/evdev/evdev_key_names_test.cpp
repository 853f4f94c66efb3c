// Kernel key codes and the key logic's codes, both ways, by key position.

#include "platform/linux/wayland/evdev/evdev_key_names.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(EvdevKeyNames, KeysByPosition) {
  EvdevKeyNames names;
  struct Case {
    std::int64_t keycode;
    int kernel;
    const char* symbol;
  };
  const Case cases[] = {
      {9, KEY_V, "v"},         {0, KEY_A, "a"},       {59, KEY_LEFTCTRL, "Control_L"},
      {36, KEY_ENTER, "Return"}, {53, KEY_ESC, "Escape"}, {100, KEY_F8, "F8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names.keycodeOf(c.kernel), c.keycode) << c.symbol;
    EXPECT_EQ(names.kernelCodeOf(c.keycode), c.kernel) << c.symbol;
    EXPECT_EQ(names.symbolOf(c.keycode), c.symbol);
  }
}

TEST(EvdevKeyNames, EveryKeyComesBackToItsOwnCode) {
  EvdevKeyNames names;
  for (int kernel = 1; kernel < 0x2ff; ++kernel) {
    std::int64_t keycode = names.keycodeOf(kernel);
    auto back = names.kernelCodeOf(keycode);
    ASSERT_TRUE(back.has_value()) << kernel;
    // Aliases (two kernel codes at one position) come back as the first.
    EXPECT_EQ(names.keycodeOf(*back), keycode) << kernel;
  }
  EXPECT_EQ(names.kernelCodeOf(-1), std::nullopt);
  EXPECT_EQ(names.kernelCodeOf(1 << 30), std::nullopt);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
