#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dictation/event_channel.h"
#include "platform/platform.h"

namespace quorvel::Scribe {

/// The session-wide key watch: reports the trigger, modifiers, fn, Escape,
/// Return and "other" keys as "key" events, removes a lone trigger press and
/// armed Escape and Return from the stream, and reports pointer activity while
/// keys are held. Main thread only.
class KeyTap {
 public:
  KeyTap(platform::Platform& platform, EventChannel& channel) : platform_(platform), channel_(channel) {}

  /// Installs the keyboard tap (and the pointer tap if granted) and sends
  /// "ready"; false when nothing was installed.
  bool installTap();
  /// Why the last installTap failed when no permission is to blame (no
  /// display server, no session); none when a permission is missing.
  const std::optional<platform::Unavailable>& unavailable() const { return unavailable_; }
  /// What the keyboard tap does with one event: true to pass it on.
  bool handleTap(const platform::TapEvent& event);
  void handlePointer(const platform::TapEvent& event);
  /// True when the key event is to be removed from the stream.
  bool onKey(std::int64_t keycode, bool down, bool repeated);
  void setTrigger(const std::optional<std::string>& name);
  /// Sets `escapeArmed` / `enterArmed` and announces the keys that may be removed.
  void armEscape(bool armed) {
    escapeArmed = armed;
    announceRemovableKeys();
  }
  void armEnter(bool armed) {
    enterArmed = armed;
    announceRemovableKeys();
  }
  /// Tells the keyboard tap which keys may be removed now: the trigger, the
  /// armed keys and any removed key still down.
  void announceRemovableKeys();

  std::optional<std::string> keyName(std::int64_t keycode) const;
  bool othersHeld() const;

  bool escapeArmed = false;
  bool enterArmed = false;

 private:
  struct Trigger {
    std::int64_t keycode;
    std::string name;
  };
  bool heldHasName(const std::optional<std::string>& name) const;
  void sweepStaleKeys(std::int64_t keycode, bool repeated);
  void sendKey(const std::string& name, bool down);

  platform::Platform& platform_;
  EventChannel& channel_;
  std::set<std::int64_t> held;
  std::set<std::int64_t> swallowed;
  std::optional<Trigger> trigger;
  bool triggerSwallowed = false;
  std::unique_ptr<platform::EventTap> tapPort;
  std::unique_ptr<platform::EventTap> pointerTapPort;
  std::vector<std::int64_t> announced;
  std::optional<platform::Unavailable> unavailable_;
  bool refusalLogged_ = false;
};

}  // namespace quorvel::Scribe
