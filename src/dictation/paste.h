#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dictation/event_channel.h"
#include "dictation/paste_chords.h"
#include "platform/platform.h"

namespace quorvel::Scribe {

struct FrontApplication {
  platform::Pid pid;
  std::optional<std::string> name;
  std::optional<std::string> bundleIdentifier;  // the window class on Linux
};

/// Pasting into the dictation target: bringing it back to the front, judging
/// its focused element, waiting for the user's modifiers, posting the chord.
/// Called on the command reader's thread; platform work that must happen on
/// the main thread is handed there.
class Paste {
 public:
  Paste(platform::Platform& platform, EventChannel& channel, PasteChordRules rules = {})
      : platform_(platform), channel_(channel), rules_(std::move(rules)) {}

  /// The frontmost application (main thread).
  std::optional<FrontApplication> frontmost();
  /// True when the application is in front at the end (within 0.5 s).
  bool bringToFront(platform::Pid pid);
  /// Whether the focused element takes text: true, false, or unknown.
  std::optional<bool> focusedTextField();
  /// Returns once Shift, Control, Option and Command are up, or after 1 s.
  void waitForModifiersReleased();
  /// The key that types "v" with the paste modifier in the current layout (main thread).
  std::int64_t vKeycode();
  /// The chord the application in front pastes with: `requested` when the
  /// host named one; else, where Control pastes, the rules' choice for the
  /// application and its focused element; else the paste modifier with V.
  PasteChord chooseChord(std::optional<PasteChord> requested);
  /// Posts the paste chord (and Return when asked); sends "chord_sent" or
  /// "error". With `confirm`, a later "paste_read" tells whether another
  /// program read the text within `readWait` of "chord_sent".
  void pasteChord(bool submit, PasteChord chord = PasteChord::ControlV, bool confirm = false);

  static constexpr double readWait = 0.5;

 private:
  std::optional<FrontApplication> frontmostOnMain();
  bool terminalFocused();
  void confirmRead(std::optional<std::uint64_t> readsBefore, PasteChord chord);

  platform::Platform& platform_;
  EventChannel& channel_;
  PasteChordRules rules_;
};

}  // namespace quorvel::Scribe
