#include "dictation/key_tap.h"

#include <vector>

#include "dictation/binding_words.h"
#include "dictation/key_tables.h"
#include "common/version.h"

namespace quorvel::Scribe {

using platform::TapEvent;
namespace Type = platform::TapEventType;

bool KeyTap::installTap() {
  // The platform says a cause once, in its own words; this only tells the host.
  unavailable_.reset();
  if (!platform_.accessibility.isProcessTrusted()) {
    unavailable_ = platform_.keyboard.tapUnavailable();
    if (!unavailable_) unavailable_ = platform_.accessibility.unavailable();
    return false;
  }
  // Where the desktop binds the trigger itself, the host hears what became of it.
  platform_.keyboard.onTriggerBinding([this](const platform::TriggerBinding& binding) {
    if (!trigger || trigger->keycode != binding.keycode) return;  // for a trigger since replaced
    BindingEvent told = bindingEvent(binding, trigger->name);
    channel_.send(told.event, std::move(told.fields));
  });
  auto keyboardTap = platform_.keyboard.createKeyboardTap([this](const TapEvent& e) { return handleTap(e); });
  if (!keyboardTap) {
    unavailable_ = platform_.keyboard.tapUnavailable();
    if (!unavailable_ && !refusalLogged_) {
      refusalLogged_ = true;
      channel_.log("the keyboard watch was refused; trying again every second");
    }
    return false;
  }
  keyboardTap->enable();
  tapPort = std::move(keyboardTap);
  announced.clear();
  announceRemovableKeys();
  auto pointerTap = platform_.keyboard.createPointerTap([this](const TapEvent& e) { handlePointer(e); });
  if (!pointerTap) {
    channel_.log("no pointer watch: clicks and scrolling while keys are held are not reported");
  } else {
    pointerTap->enable();
    pointerTapPort = std::move(pointerTap);
  }
  channel_.send("ready", {{"platform", platform_.name}, {"version", version}});
  return true;
}

bool KeyTap::handleTap(const TapEvent& event) {
  switch (event.type) {
    case Type::TapDisabledByTimeout:
    case Type::TapDisabledByUserInput:
      if (tapPort) tapPort->enable();
      held.clear();
      swallowed.clear();
      triggerSwallowed = false;
      channel_.send("reset");
      announceRemovableKeys();
      return true;
    case Type::KeyDown:
    case Type::KeyUp:
      if (event.sourceUserData == eventMarker) return true;
      return !onKey(event.keycode, event.type == Type::KeyDown, event.autorepeat);
    case Type::FlagsChanged: {
      if (event.sourceUserData == eventMarker) return true;
      bool down;
      if (auto bit = deviceFlagBit(event.keycode)) {
        down = (event.flags & *bit) != 0;
      } else if (event.keycode == platform::Key::Function) {
        down = (event.flags & platform::Modifier::Function) != 0;
      } else {
        // A key with a flag but no bit of its own (Caps Lock): a press and a release.
        onKey(event.keycode, true, false);
        down = false;
      }
      onKey(event.keycode, down, false);
      return true;  // modifier changes always pass
    }
    default:
      return true;
  }
}

void KeyTap::handlePointer(const TapEvent& event) {
  if (event.type == Type::TapDisabledByTimeout || event.type == Type::TapDisabledByUserInput) {
    if (pointerTapPort) pointerTapPort->enable();
    return;
  }
  if (event.type == Type::ScrollWheel && (event.momentumPhase != 0 || event.scrollPhase > 1)) return;
  if (!held.empty()) channel_.send("pointer");
}

std::optional<std::string> KeyTap::keyName(std::int64_t keycode) const {
  if (auto name = keyNameOf(keycode)) return std::string(*name);
  if (trigger && trigger->keycode == keycode) return trigger->name;
  return std::nullopt;
}

bool KeyTap::othersHeld() const {
  for (std::int64_t k : held) {
    if (!keyNameOf(k) && !(trigger && trigger->keycode == k)) return true;
  }
  return false;
}

bool KeyTap::heldHasName(const std::optional<std::string>& name) const {
  for (std::int64_t k : held) {
    if (keyName(k) == name) return true;
  }
  return false;
}

void KeyTap::sendKey(const std::string& name, bool down) { channel_.send("key", {{"key", name}, {"down", down}}); }

void KeyTap::sweepStaleKeys(std::int64_t keycode, bool repeated) {
  bool othersBefore = othersHeld();
  std::vector<std::int64_t> snapshot(held.begin(), held.end());
  for (std::int64_t k : snapshot) {
    if (swallowed.count(k)) continue;
    if (trigger && k == trigger->keycode && triggerSwallowed) continue;
    if (k == keycode) {
      if (repeated) continue;  // the key is down: this is its repeat
    } else if (k == platform::Key::Function) {
      if (platform_.keyboard.hardwareFlags() & platform::Modifier::Function) continue;
    } else if (platform_.keyboard.hardwareKeyDown(k)) {
      continue;
    }
    held.erase(k);  // its release was missed
    if (auto name = keyName(k)) sendKey(*name, false);
  }
  if (othersBefore && !othersHeld()) sendKey("other", false);
}

bool KeyTap::onKey(std::int64_t keycode, bool down, bool repeated) {
  if (down) sweepStaleKeys(keycode, repeated);

  bool keySwallow = false;
  if (keycode == platform::Key::Escape || keycode == platform::Key::Return || keycode == platform::Key::KeypadEnter) {
    bool armed;
    if (keycode == platform::Key::Escape) {
      armed = escapeArmed;
    } else {
      armed = enterArmed;
      for (std::int64_t k : held) armed = armed && k == keycode;  // nothing else held
    }
    if (down) {
      if (armed) swallowed.insert(keycode);
      keySwallow = swallowed.count(keycode) > 0;
    } else {
      keySwallow = swallowed.erase(keycode) > 0;
    }
  }

  bool triggerSwallow = false;
  if (trigger && keycode == trigger->keycode) {
    if (down && held.count(keycode)) {
      triggerSwallow = triggerSwallowed;
    } else if (down) {
      triggerSwallow = held.empty();  // pressed on its own
      triggerSwallowed = triggerSwallow;
    } else {
      triggerSwallow = triggerSwallowed;
      triggerSwallowed = false;
    }
  }

  bool othersBefore = othersHeld();
  std::optional<std::string> name = keyName(keycode);
  bool sameBefore = heldHasName(name);
  bool changed = down ? held.insert(keycode).second : held.erase(keycode) > 0;
  if (name) {
    if (changed && heldHasName(name) != sameBefore) sendKey(*name, down);
  } else if (othersHeld() != othersBefore) {
    sendKey("other", !othersBefore);
  }
  announceRemovableKeys();
  return keySwallow || triggerSwallow;
}

void KeyTap::setTrigger(const std::optional<std::string>& name) {
  triggerSwallowed = false;
  trigger.reset();
  if (name) {
    if (auto keycode = triggerKeycode(*name)) {
      trigger = Trigger{*keycode, *name};
    } else if (!isKeyName(*name)) {
      channel_.log("unknown trigger " + *name);
    }
  }
  announceRemovableKeys();
}

void KeyTap::announceRemovableKeys() {
  // Only what the next event of each key could remove, given what is held
  // now: a platform that intercepts announced keys in advance must never
  // intercept one the logic then lets through, since a key handed on after
  // interception can arrive late, or not at all while it is still held.
  std::set<std::int64_t> keys(swallowed.begin(), swallowed.end());
  auto nothingElseHeld = [this](std::int64_t keycode) {
    for (std::int64_t k : held) {
      if (k != keycode) return false;
    }
    return true;
  };
  if (trigger && (triggerSwallowed || held.empty())) keys.insert(trigger->keycode);
  if (escapeArmed) keys.insert(platform::Key::Escape);
  if (enterArmed) {
    for (std::int64_t enter : {platform::Key::Return, platform::Key::KeypadEnter}) {
      if (nothingElseHeld(enter)) keys.insert(enter);
    }
  }
  std::vector<std::int64_t> now(keys.begin(), keys.end());
  if (!tapPort || now == announced) return;
  announced = now;
  tapPort->setRemovableKeys(announced);
}

}  // namespace quorvel::Scribe
