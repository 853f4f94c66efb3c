#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dictation/event_channel.h"
#include "platform/platform.h"

namespace quorvel::Scribe {

struct FrontApplication {
  platform::Pid pid;
  std::optional<std::string> name;
};

/// Pasting into the dictation target: bringing it back to the front, judging
/// its focused element, waiting for the user's modifiers, posting the chord.
/// Called on the command reader's thread; platform work that must happen on
/// the main thread is handed there.
class Paste {
 public:
  Paste(platform::Platform& platform, EventChannel& channel) : platform_(platform), channel_(channel) {}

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
  /// Posts the paste chord (and Return when asked); sends "chord_sent" or "error".
  void pasteChord(bool submit);

 private:
  std::optional<FrontApplication> frontmostOnMain();

  platform::Platform& platform_;
  EventChannel& channel_;
};

}  // namespace quorvel::Scribe
