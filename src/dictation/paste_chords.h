#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace quorvel::Scribe {

/// The key chords applications paste with where Control is the paste
/// modifier: most take Control+V, terminals Control+Shift+V (Control+V is
/// literal-next there), and some paste with Shift+Insert (xterm pastes the
/// primary selection with it, Emacs yanks).
enum class PasteChord { ControlV, ControlShiftV, ShiftInsert };

/// "ctrl+v", "ctrl+shift+v", "shift+insert".
std::string_view pasteChordName(PasteChord chord);
std::optional<PasteChord> parsePasteChord(std::string_view name);
/// The names above, for messages.
inline constexpr std::string_view pasteChordNames = "ctrl+v, ctrl+shift+v, shift+insert";

/// What is known of the dictation target when its chord is chosen.
struct PasteTarget {
  std::optional<std::string> name;         // the application's name
  std::optional<std::string> windowClass;  // its window's class (X11) or application id (Wayland)
  bool terminalFocused = false;            // the focused element is a terminal (subrole roles::terminal)
};

/// Chooses the chord for a target: what the host asked for, else the host's
/// table (QUORVEL_PASTE_CHORDS), else a focused terminal, else the
/// applications known to paste otherwise, else Control+V.
class PasteChordRules {
 public:
  PasteChordRules() = default;
  /// QUORVEL_PASTE_CHORDS: "name=chord|name=chord…", names matched against
  /// the application's name or window class whatever their case. Entries
  /// that cannot be read are left out and named in `problems`.
  static PasteChordRules fromEnvironment(const Environment& env, std::vector<std::string>& problems);

  PasteChord choose(const PasteTarget& target) const;

 private:
  std::map<std::string, PasteChord> hostTable_;  // lower-case names
};

}  // namespace quorvel::Scribe
