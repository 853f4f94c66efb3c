#include "platform/linux/modifier_state.h"

#include "platform/linux/xkb_key_codes.h"

namespace quorvel::platform::linuxdesktop {

ModifierState::Note ModifierState::note(std::int64_t keycode, bool down, bool repeat) {
  if (!modifierBits(keycode)) return Note::NotAModifier;
  if (repeat || (keycode == capsLockKeycode && !down)) return Note::Unchanged;
  if (keycode != capsLockKeycode) {
    if (down) {
      down_.insert(keycode);
    } else {
      down_.erase(keycode);
    }
  }
  return Note::Changed;
}

void ModifierState::keepOnly(const std::set<std::int64_t>& held,
                             const std::function<void(std::int64_t, std::uint64_t)>& released) {
  for (std::int64_t keycode : std::set<std::int64_t>(down_)) {
    if (held.count(keycode)) continue;
    down_.erase(keycode);
    released(keycode, flags());
  }
}

bool ModifierState::describe(TapEvent& event, bool down) {
  switch (note(event.keycode, down, event.autorepeat)) {
    case Note::Unchanged:
      return false;
    case Note::Changed:
      event.type = TapEventType::FlagsChanged;
      break;
    case Note::NotAModifier:
      break;
  }
  event.flags = flags();
  return true;
}

std::uint64_t ModifierState::flagsOf(const std::set<std::int64_t>& keys) {
  std::uint64_t word = 0;
  for (std::int64_t keycode : keys) {
    auto bits = modifierBits(keycode);
    if (bits && keycode != capsLockKeycode) word |= bits->device | bits->kind;
  }
  return word;
}

}  // namespace quorvel::platform::linuxdesktop
