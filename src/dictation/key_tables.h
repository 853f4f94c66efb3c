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

/// Written into every key event the helper posts; its own tap lets such
/// events through unreported.
inline constexpr std::int64_t eventMarker = 0x51564C52;  // "QVLR"

}  // namespace quorvel::Scribe
