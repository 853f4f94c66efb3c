#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::Scribe {

/// The always-reported keys: modifiers, fn, Escape, Return and keypad Enter.
std::optional<std::string_view> keyNameOf(std::int64_t keycode);
/// The flag-word bit set while that very modifier key is down.
std::optional<std::uint64_t> deviceFlagBit(std::int64_t keycode);
/// The key code of a trigger name (W3C KeyboardEvent code names).
std::optional<std::int64_t> triggerKeycode(std::string_view name);
/// Whether the name is one of the always-reported key names.
bool isKeyName(std::string_view name);

namespace KeyCode {
inline constexpr std::int64_t Return = 36;
inline constexpr std::int64_t KeypadEnter = 76;
inline constexpr std::int64_t Escape = 53;
inline constexpr std::int64_t Command = 55;
inline constexpr std::int64_t Fn = 63;
inline constexpr std::int64_t AnsiV = 9;
inline constexpr std::int64_t LeftShift = 56;
inline constexpr std::int64_t Insert = 114;  // Help on Apple keyboards
}  // namespace KeyCode

namespace Flag {
inline constexpr std::uint64_t SecondaryFn = 0x800000;
inline constexpr std::uint64_t Shift = 0x20000;
inline constexpr std::uint64_t Control = 0x40000;
inline constexpr std::uint64_t Option = 0x80000;
inline constexpr std::uint64_t Command = 0x100000;
inline constexpr std::uint64_t HeldModifiers = Shift | Control | Option | Command;  // 0x1E0000
inline constexpr std::uint64_t LeftShiftDevice = 0x2;  // the device bit of the left Shift key
}  // namespace Flag

/// Written into every key event the helper posts; its own tap lets such
/// events through unreported.
inline constexpr std::int64_t eventMarker = 0x51564C52;  // "QVLR"

}  // namespace quorvel::Scribe
