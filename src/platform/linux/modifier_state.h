#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "platform/keyboard.h"

namespace quorvel::platform::linuxdesktop {

/// Which modifier keys are down, followed from the presses and releases a
/// backend sees, as the flag word of its tap events.
class ModifierState {
 public:
  enum class Note {
    NotAModifier,  // an ordinary key
    Changed,       // a modifier pressed or released: a FlagsChanged event
    Unchanged,     // Caps Lock released (it toggles on its press), a modifier repeated
  };
  Note note(std::int64_t keycode, bool down, bool repeat);
  /// Notes the key of a key event (its keycode, whether it repeats) and
  /// fills in what the modifiers make of it: FlagsChanged for a modifier,
  /// the flag word after it. False when it changes nothing: no event then.
  bool describe(TapEvent& event, bool down);
  void clear() { down_.clear(); }
  /// The flag word of the modifiers down.
  std::uint64_t flags() const { return flagsOf(down_); }
  /// Forgets the modifiers not among `held` (the keys a device says are
  /// down), one at a time, each a release told with the flag word after it.
  void keepOnly(const std::set<std::int64_t>& held,
                const std::function<void(std::int64_t keycode, std::uint64_t flagsAfter)>& released);

  /// The flag word of these keys being down (Caps Lock counts only locked).
  static std::uint64_t flagsOf(const std::set<std::int64_t>& keys);

 private:
  std::set<std::int64_t> down_;
};

}  // namespace quorvel::platform::linuxdesktop
