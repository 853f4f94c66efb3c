#include "platform/linux/xkb_key_codes.h"

#include <utility>

#include "platform/keyboard.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// XKB position names (evdev and legacy keycode sets share them) to the
// virtual key codes of the key logic's tables.
constexpr std::pair<std::string_view, std::int64_t> keysByName[] = {
    {"TLDE", 50}, {"AE01", 18}, {"AE02", 19}, {"AE03", 20}, {"AE04", 21}, {"AE05", 23}, {"AE06", 22},
    {"AE07", 26}, {"AE08", 28}, {"AE09", 25}, {"AE10", 29}, {"AE11", 27}, {"AE12", 24}, {"AE13", 93},
    {"AD01", 12}, {"AD02", 13}, {"AD03", 14}, {"AD04", 15}, {"AD05", 17}, {"AD06", 16}, {"AD07", 32},
    {"AD08", 34}, {"AD09", 31}, {"AD10", 35}, {"AD11", 33}, {"AD12", 30}, {"AC01", 0},  {"AC02", 1},
    {"AC03", 2},  {"AC04", 3},  {"AC05", 5},  {"AC06", 4},  {"AC07", 38}, {"AC08", 40}, {"AC09", 37},
    {"AC10", 41}, {"AC11", 39}, {"AC12", 42}, {"BKSL", 42}, {"AB01", 6},  {"AB02", 7},  {"AB03", 8},
    {"AB04", 9},  {"AB05", 11}, {"AB06", 45}, {"AB07", 46}, {"AB08", 43}, {"AB09", 47}, {"AB10", 44},
    {"AB11", 94}, {"LSGT", 10}, {"ESC", 53},  {"RTRN", 36}, {"TAB", 48},  {"SPCE", 49}, {"BKSP", 51},
    {"CAPS", 57}, {"LFSH", 56}, {"RTSH", 60}, {"LCTL", 59}, {"RCTL", 62}, {"LALT", 58}, {"RALT", 61},
    {"ALGR", 61}, {"LWIN", 55}, {"LMTA", 55}, {"RWIN", 54}, {"RMTA", 54}, {"COMP", 110}, {"MENU", 110},
    {"FK01", 122}, {"FK02", 120}, {"FK03", 99}, {"FK04", 118}, {"FK05", 96}, {"FK06", 97}, {"FK07", 98},
    {"FK08", 100}, {"FK09", 101}, {"FK10", 109}, {"FK11", 103}, {"FK12", 111}, {"FK13", 105}, {"FK14", 107},
    {"FK15", 113}, {"FK16", 106}, {"FK17", 64}, {"FK18", 79}, {"FK19", 80}, {"FK20", 90}, {"INS", 114},
    {"HOME", 115}, {"PGUP", 116}, {"DELE", 117}, {"END", 119}, {"PGDN", 121}, {"UP", 126}, {"DOWN", 125},
    {"LEFT", 123}, {"RGHT", 124}, {"KP0", 82},  {"KP1", 83},  {"KP2", 84},  {"KP3", 85},  {"KP4", 86},
    {"KP5", 87},  {"KP6", 88},  {"KP7", 89},  {"KP8", 91},  {"KP9", 92},  {"KPDL", 65}, {"KPAD", 69},
    {"KPSU", 78}, {"KPMU", 67}, {"KPDV", 75}, {"KPEQ", 81}, {"KPEN", 76}, {"KPCO", 95}, {"KPPT", 95},
    {"I129", 95}, {"NMLK", 71}, {"MUTE", 74}, {"VOL-", 73}, {"VOL+", 72}, {"FN", 63},
};

constexpr std::pair<std::int64_t, ModifierBits> modifiers[] = {
    {Key::Control, {Modifier::LeftControlKey, Modifier::Control}},
    {Key::RightControl, {Modifier::RightControlKey, Modifier::Control}},
    {Key::Shift, {Modifier::LeftShiftKey, Modifier::Shift}},
    {Key::RightShift, {Modifier::RightShiftKey, Modifier::Shift}},
    {Key::Command, {Modifier::LeftCommandKey, Modifier::Command}},
    {Key::RightCommand, {Modifier::RightCommandKey, Modifier::Command}},
    {Key::Option, {Modifier::LeftOptionKey, Modifier::Option}},
    {Key::RightOption, {Modifier::RightOptionKey, Modifier::Option}},
    {Key::CapsLock, {0, Modifier::CapsLock}},
    {Key::Function, {0, Modifier::Function}},
};

}  // namespace

std::optional<std::string_view> xkbNameForKeycode(std::int64_t keycode) {
  for (const auto& [name, code] : keysByName) {
    if (code == keycode) return name;
  }
  return std::nullopt;
}

std::optional<std::int64_t> keycodeForXkbName(std::string_view name) {
  for (const auto& [known, code] : keysByName) {
    if (known == name) return code;
  }
  return std::nullopt;
}

std::optional<ModifierBits> modifierBits(std::int64_t keycode) {
  for (const auto& [code, bits] : modifiers) {
    if (code == keycode) return bits;
  }
  return std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
