#include "dictation/key_tables.h"

#include <array>
#include <utility>

#include "platform/keyboard.h"

namespace quorvel::Scribe {
namespace {

namespace Key = platform::Key;
namespace Modifier = platform::Modifier;

constexpr std::array<std::pair<std::int64_t, std::string_view>, 12> keyNames = {{
    {Key::Command, "left_meta"}, {Key::RightCommand, "right_meta"}, {Key::Control, "left_ctrl"},
    {Key::RightControl, "right_ctrl"}, {Key::Option, "left_alt"}, {Key::RightOption, "right_alt"},
    {Key::Shift, "left_shift"}, {Key::RightShift, "right_shift"}, {Key::Function, "fn"},
    {Key::Escape, "escape"}, {Key::Return, "enter"}, {Key::KeypadEnter, "enter"},
}};

constexpr std::array<std::pair<std::int64_t, std::uint64_t>, 8> deviceFlagBits = {{
    {Key::Control, Modifier::LeftControlKey},  {Key::RightControl, Modifier::RightControlKey},
    {Key::Shift, Modifier::LeftShiftKey},      {Key::RightShift, Modifier::RightShiftKey},
    {Key::Command, Modifier::LeftCommandKey},  {Key::RightCommand, Modifier::RightCommandKey},
    {Key::Option, Modifier::LeftOptionKey},    {Key::RightOption, Modifier::RightOptionKey},
}};

constexpr std::array<std::pair<std::string_view, std::int64_t>, 71> triggerKeycodes = {{
    {"F1", 122},          {"F2", 120},           {"F3", 99},             {"F4", 118},
    {"F5", 96},           {"F6", 97},            {"F7", 98},             {"F8", 100},
    {"F9", 101},          {"F10", 109},          {"F11", 103},           {"F12", 111},
    {"F13", 105},         {"F14", 107},          {"F15", 113},           {"F16", 106},
    {"F17", 64},          {"F18", 79},           {"F19", 80},            {"F20", 90},
    {"Digit1", 18},       {"Digit2", 19},        {"Digit3", 20},         {"Digit4", 21},
    {"Digit5", 23},       {"Digit6", 22},        {"Digit7", 26},         {"Digit8", 28},
    {"Digit9", 25},       {"Digit0", 29},        {"Backquote", 50},      {"Minus", 27},
    {"Equal", 24},        {"BracketLeft", 33},   {"BracketRight", 30},   {"Backslash", 42},
    {"IntlBackslash", 10}, {"Semicolon", 41},    {"Quote", 39},          {"Comma", 43},
    {"Period", 47},       {"Slash", 44},         {"IntlRo", 94},         {"IntlYen", 93},
    {"Insert", 114},      {"Home", 115},         {"End", 119},           {"PageUp", 116},
    {"PageDown", 121},    {"ArrowUp", 126},      {"ArrowDown", 125},     {"ArrowLeft", 123},
    {"ArrowRight", 124},  {"ContextMenu", 110},  {"Numpad0", 82},        {"Numpad1", 83},
    {"Numpad2", 84},      {"Numpad3", 85},       {"Numpad4", 86},        {"Numpad5", 87},
    {"Numpad6", 88},      {"Numpad7", 89},       {"Numpad8", 91},        {"Numpad9", 92},
    {"NumpadDecimal", 65}, {"NumpadAdd", 69},    {"NumpadSubtract", 78}, {"NumpadMultiply", 67},
    {"NumpadDivide", 75}, {"NumpadEqual", 81},   {"NumpadComma", 95},
}};

}  // namespace

std::optional<std::string_view> keyNameOf(std::int64_t keycode) {
  for (const auto& [code, name] : keyNames) {
    if (code == keycode) return name;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> deviceFlagBit(std::int64_t keycode) {
  for (const auto& [code, bit] : deviceFlagBits) {
    if (code == keycode) return bit;
  }
  return std::nullopt;
}

std::optional<std::int64_t> triggerKeycode(std::string_view name) {
  for (const auto& [trigger, code] : triggerKeycodes) {
    if (trigger == name) return code;
  }
  return std::nullopt;
}

bool isKeyName(std::string_view name) {
  for (const auto& [code, keyName] : keyNames) {
    if (keyName == name) return true;
  }
  return false;
}

}  // namespace quorvel::Scribe
