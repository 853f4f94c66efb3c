#include "platform/linux/xkb_key_codes.h"

#include <gtest/gtest.h>

#include "dictation/key_tables.h"

namespace quorvel::platform::linuxdesktop {
namespace {

TEST(XkbKeyCodes, PhysicalPositionsGiveTheLogicsKeyCodes) {
  struct Case {
    const char* name;
    std::int64_t keycode;
  } cases[] = {
      {"AB04", 9},   // V on a US board; Dvorak types "k" there, the key is the same
      {"AB09", 47},  // Period on US; Dvorak's "v"
      {"LCTL", 59}, {"RCTL", 62}, {"LFSH", 56}, {"RTSH", 60}, {"LALT", 58}, {"RALT", 61},
      {"LWIN", 55}, {"RWIN", 54}, {"ESC", 53},  {"RTRN", 36}, {"KPEN", 76}, {"FK08", 100},
      {"FK13", 105}, {"AE01", 18}, {"LSGT", 10}, {"AB11", 94}, {"AE13", 93}, {"I129", 95},
  };
  for (const Case& c : cases) EXPECT_EQ(keycodeForXkbName(c.name), c.keycode) << c.name;
  EXPECT_EQ(keycodeForXkbName("I255"), std::nullopt);
  EXPECT_EQ(keycodeForXkbName(""), std::nullopt);
}

TEST(XkbKeyCodes, EveryKeyTheLogicNamesHasAPosition) {
  // A trigger or reported key without a position could never be seen.
  std::vector<std::int64_t> reachable;
  for (const char* name :
       {"FK01", "FK02", "FK03", "FK04", "FK05", "FK06", "FK07", "FK08", "FK09", "FK10", "FK11", "FK12", "FK13",
        "FK14", "FK15", "FK16", "FK17", "FK18", "FK19", "FK20", "AE01", "AE02", "AE03", "AE04", "AE05", "AE06",
        "AE07", "AE08", "AE09", "AE10", "AE11", "AE12", "TLDE", "AD11", "AD12", "BKSL", "LSGT", "AC10", "AC11",
        "AB08", "AB09", "AB10", "AB11", "AE13", "INS",  "HOME", "END",  "PGUP", "PGDN", "UP",   "DOWN", "LEFT",
        "RGHT", "COMP", "KP0",  "KP1",  "KP2",  "KP3",  "KP4",  "KP5",  "KP6",  "KP7",  "KP8",  "KP9",  "KPDL",
        "KPAD", "KPSU", "KPMU", "KPDV", "KPEQ", "I129"}) {
    auto code = keycodeForXkbName(name);
    ASSERT_TRUE(code) << name;
    reachable.push_back(*code);
  }
  for (const char* trigger :
       {"F1", "F8", "F13", "F20", "Digit1", "Digit0", "Backquote", "Minus", "Equal", "BracketLeft", "BracketRight",
        "Backslash", "IntlBackslash", "Semicolon", "Quote", "Comma", "Period", "Slash", "IntlRo", "IntlYen",
        "Insert", "Home", "End", "PageUp", "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
        "ContextMenu", "Numpad0", "Numpad9", "NumpadDecimal", "NumpadAdd", "NumpadSubtract", "NumpadMultiply",
        "NumpadDivide", "NumpadEqual", "NumpadComma"}) {
    auto code = Scribe::triggerKeycode(trigger);
    ASSERT_TRUE(code) << trigger;
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), *code), reachable.end()) << trigger;
  }
}

TEST(XkbKeyCodes, ModifiersTellLeftFromRight) {
  struct Case {
    std::int64_t keycode;
    std::uint64_t device, kind;
  } cases[] = {
      {59, 0x1, 0x40000},   {62, 0x2000, 0x40000}, {56, 0x2, 0x20000},  {60, 0x4, 0x20000},
      {55, 0x8, 0x100000},  {54, 0x10, 0x100000},  {58, 0x20, 0x80000}, {61, 0x40, 0x80000},
      {57, 0, 0x10000},
  };
  for (const Case& c : cases) {
    auto bits = modifierBits(c.keycode);
    ASSERT_TRUE(bits) << c.keycode;
    EXPECT_EQ(bits->device, c.device) << c.keycode;
    EXPECT_EQ(bits->kind, c.kind) << c.keycode;
    if (c.device) {
      EXPECT_EQ(Scribe::deviceFlagBit(c.keycode), c.device) << c.keycode;
    }
  }
  EXPECT_EQ(modifierBits(9), std::nullopt);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
