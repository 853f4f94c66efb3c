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
  /// program read the text within `readWait` of "chord_sent", and whether
  /// the focused text element took it in (its length or caret moved).
  void pasteChord(bool submit, PasteChord chord = PasteChord::ControlV, bool confirm = false);

  static constexpr double readWait = 0.5;

  /// How much text an element holds and where its caret is: never the text.
  struct TextMark {
    std::optional<double> characters;
    std::optional<platform::TextRange> caret;
    bool operator==(const TextMark&) const = default;
  };
  /// The focused element's mark before a paste, to tell whether the text
  /// landed; none where it exposes neither, or is a password field.
  struct Landing {
    platform::Element element;
    TextMark before;
    bool landed = false;
    /// A terminal shows what the program in it echoes, which may be
    /// nothing (a password prompt, raw input): no change there tells nothing
    /// while the terminal keeps the focus.
    bool terminal = false;
  };
  std::optional<Landing> markFocusedText();
  TextMark markOf(const platform::Element& element);
  /// Whether the element's mark moved since `before` (read again now).
  bool moved(Landing& landing);
  /// What "paste_read" says of the landing once the wait is over: true,
  /// false, or null where nothing can be told.
  nlohmann::json landedVerdict(Landing& landing);

 private:
  std::optional<FrontApplication> frontmostOnMain();
  bool terminalFocused();
  void confirmRead(std::optional<std::uint64_t> readsBefore, PasteChord chord, std::optional<Landing> landing);

  platform::Platform& platform_;
  EventChannel& channel_;
  PasteChordRules rules_;
};

}  // namespace quorvel::Scribe
