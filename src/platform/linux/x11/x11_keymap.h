#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <optional>

namespace quorvel::platform::linuxdesktop {

/// The server's keyboard description at one moment: which physical key each
/// X key code is, and what the keys type in the current group.
class XKeymap {
 public:
  /// False when the server has no XKB.
  bool load(Display* display);

  /// The key logic's code for an X key code (a code of its own when the key
  /// has no known position name).
  std::int64_t keycodeOf(int xKeycode) const;
  std::optional<int> xKeycodeOf(std::int64_t keycode) const;
  /// The character the key types without modifiers in the current group.
  std::optional<char32_t> typedCharacter(int xKeycode) const;

 private:
  static constexpr int codes = 256;
  std::array<std::int64_t, codes> logical_{};
  std::array<char32_t, codes> typed_{};
  bool loaded_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
