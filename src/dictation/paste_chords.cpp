#include "dictation/paste_chords.h"

#include <array>
#include <utility>

#include "text/unicode_text.h"

namespace quorvel::Scribe {
namespace {

constexpr std::array<std::pair<std::string_view, PasteChord>, 3> chordNames = {{
    {"ctrl+v", PasteChord::ControlV},
    {"ctrl+shift+v", PasteChord::ControlShiftV},
    {"shift+insert", PasteChord::ShiftInsert},
}};

// Applications (names, window classes, application ids, in lower case) whose
// paste is not Control+V. A terminal that exposes its role is found by it
// whether it is listed or not; the list is for those that expose nothing.
constexpr std::array<std::pair<std::string_view, PasteChord>, 46> knownApplications = {{
    // The primary selection with Shift+Insert.
    {"xterm", PasteChord::ShiftInsert},
    {"uxterm", PasteChord::ShiftInsert},
    {"urxvt", PasteChord::ShiftInsert},
    {"rxvt", PasteChord::ShiftInsert},
    {"rxvt-unicode", PasteChord::ShiftInsert},
    {"urxvt256c", PasteChord::ShiftInsert},
    {"aterm", PasteChord::ShiftInsert},
    {"eterm", PasteChord::ShiftInsert},
    // Control+V scrolls; Shift+Insert yanks.
    {"emacs", PasteChord::ShiftInsert},
    {"emacs-gtk", PasteChord::ShiftInsert},
    {"emacs-lucid", PasteChord::ShiftInsert},
    {"emacs-nox", PasteChord::ShiftInsert},
    // Terminals: Control+V is literal-next.
    {"xfce4-terminal", PasteChord::ControlShiftV},
    {"gnome-terminal", PasteChord::ControlShiftV},
    {"gnome-terminal-server", PasteChord::ControlShiftV},
    {"org.gnome.terminal", PasteChord::ControlShiftV},
    {"kgx", PasteChord::ControlShiftV},
    {"org.gnome.console", PasteChord::ControlShiftV},
    {"ptyxis", PasteChord::ControlShiftV},
    {"org.gnome.ptyxis", PasteChord::ControlShiftV},
    {"konsole", PasteChord::ControlShiftV},
    {"org.kde.konsole", PasteChord::ControlShiftV},
    {"yakuake", PasteChord::ControlShiftV},
    {"kitty", PasteChord::ControlShiftV},
    {"alacritty", PasteChord::ControlShiftV},
    {"foot", PasteChord::ControlShiftV},
    {"footclient", PasteChord::ControlShiftV},
    {"wezterm", PasteChord::ControlShiftV},
    {"wezterm-gui", PasteChord::ControlShiftV},
    {"org.wezfurlong.wezterm", PasteChord::ControlShiftV},
    {"ghostty", PasteChord::ControlShiftV},
    {"com.mitchellh.ghostty", PasteChord::ControlShiftV},
    {"terminator", PasteChord::ControlShiftV},
    {"tilix", PasteChord::ControlShiftV},
    {"com.gexperts.tilix", PasteChord::ControlShiftV},
    {"lxterminal", PasteChord::ControlShiftV},
    {"mate-terminal", PasteChord::ControlShiftV},
    {"qterminal", PasteChord::ControlShiftV},
    {"terminology", PasteChord::ControlShiftV},
    {"guake", PasteChord::ControlShiftV},
    {"tilda", PasteChord::ControlShiftV},
    {"sakura", PasteChord::ControlShiftV},
    {"st", PasteChord::ControlShiftV},
    {"st-256color", PasteChord::ControlShiftV},
    {"roxterm", PasteChord::ControlShiftV},
    {"deepin-terminal", PasteChord::ControlShiftV},
}};

/// The names a target goes by, in lower case: its name and window class.
std::vector<std::string> namesOf(const PasteTarget& target) {
  std::vector<std::string> names;
  for (const auto& name : {target.name, target.windowClass}) {
    if (name && !name->empty()) names.push_back(text::lowercase(*name));
  }
  return names;
}

}  // namespace

std::string_view pasteChordName(PasteChord chord) {
  for (const auto& [name, value] : chordNames) {
    if (value == chord) return name;
  }
  return "ctrl+v";
}

std::optional<PasteChord> parsePasteChord(std::string_view name) {
  std::string wanted = text::lowercase(text::trimWhitespace(name));
  for (const auto& [known, value] : chordNames) {
    if (wanted == known) return value;
  }
  return std::nullopt;
}

PasteChordRules PasteChordRules::fromEnvironment(const Environment& env, std::vector<std::string>& problems) {
  PasteChordRules rules;
  auto found = env.find("QUORVEL_PASTE_CHORDS");
  if (found == env.end()) return rules;
  // A table is a handful of entries; more is a mistake, not a table.
  constexpr std::size_t maxEntries = 256;
  std::string_view table = found->second;
  std::size_t count = 0;
  while (!table.empty()) {
    std::size_t bar = table.find('|');
    std::string_view entry = table.substr(0, bar);
    table = bar == std::string_view::npos ? std::string_view() : table.substr(bar + 1);
    if (text::trimWhitespace(entry).empty()) continue;
    if (++count > maxEntries) {
      problems.push_back("QUORVEL_PASTE_CHORDS: more than 256 entries; the rest are left out");
      break;
    }
    std::size_t equals = entry.rfind('=');
    std::optional<PasteChord> chord =
        equals == std::string_view::npos ? std::nullopt : parsePasteChord(entry.substr(equals + 1));
    std::string name = equals == std::string_view::npos ? "" : text::trimWhitespace(entry.substr(0, equals));
    if (!chord || name.empty()) {
      problems.push_back("QUORVEL_PASTE_CHORDS: \"" + std::string(entry) +
                         "\" is not name=chord (chords: " + std::string(pasteChordNames) + "); left out");
      continue;
    }
    rules.hostTable_[text::lowercase(name)] = *chord;
  }
  return rules;
}

PasteChord PasteChordRules::choose(const PasteTarget& target) const {
  std::vector<std::string> names = namesOf(target);
  for (const std::string& name : names) {
    if (auto it = hostTable_.find(name); it != hostTable_.end()) return it->second;
  }
  if (target.terminalFocused) return PasteChord::ControlShiftV;
  for (const std::string& name : names) {
    for (const auto& [known, chord] : knownApplications) {
      if (name == known) return chord;
    }
  }
  return PasteChord::ControlV;
}

}  // namespace quorvel::Scribe
