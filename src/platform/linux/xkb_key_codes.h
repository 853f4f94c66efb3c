#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::platform::linuxdesktop {

/// The key code the key logic uses for a physical key, from the XKB name of
/// its position ("AE01", "LCTL"): the same key whatever the layout types.
std::optional<std::int64_t> keycodeForXkbName(std::string_view name);

/// The XKB name of the position of a key the logic names, the first of its
/// aliases.
std::optional<std::string_view> xkbNameForKeycode(std::int64_t keycode);

/// Keys with no such name still count as keys: a code of their own, above
/// every named one.
inline constexpr std::int64_t unnamedKeyBase = 0x1000;

/// How a modifier key shows in the flag word: its own device bit and the
/// flag of its kind. Caps Lock has a kind but no device bit.
struct ModifierBits {
  std::uint64_t device = 0;
  std::uint64_t kind = 0;
};
std::optional<ModifierBits> modifierBits(std::int64_t keycode);

inline constexpr std::int64_t capsLockKeycode = 57;

}  // namespace quorvel::platform::linuxdesktop
