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
  /// What the key stands for in a keyboard shortcut: the character of the
  /// current group where it is a Latin letter or digit, else that of the
  /// first group where it is one (toolkits match Control+V so with a
  /// Russian or Greek group active).
  std::optional<char32_t> shortcutCharacter(int xKeycode) const;
  /// The group a shortcut on the key must be sent in for programs that look
  /// at the current group only; none when the current group will do.
  std::optional<int> shortcutGroup(int xKeycode, int currentGroup) const;

 private:
  static constexpr int codes = 256;
  static constexpr int maxGroups = 4;
  std::optional<int> latinGroup(int xKeycode) const;
  bool isLatin(int xKeycode, int group) const;

  std::array<std::int64_t, codes> logical_{};
  std::array<std::array<char32_t, maxGroups>, codes> base_{};  // without modifiers, per group
  int group_ = 0;  // the current group when loaded
  bool loaded_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
