#include "platform/linux/x11/x11_key_router.h"

#include <algorithm>

namespace quorvel::platform::linuxdesktop {

void KeyRouter::posted(int keycode, bool down, bool pass) {
  own_.push_back({keycode, down, pass});
  if (own_.size() > maxPending) own_.pop_front();
}

std::optional<bool> KeyRouter::takeOwn(int keycode, bool down) {
  auto found = std::find_if(own_.begin(), own_.end(),
                            [&](const Own& own) { return own.keycode == keycode && own.down == down; });
  if (found == own_.end()) return std::nullopt;
  bool pass = found->pass;
  // Anything posted before it whose twin never came is not coming any more.
  own_.erase(own_.begin(), found + 1);
  return pass;
}

bool KeyRouter::take(std::deque<Decision>& list, const XKeyInput& input, bool& pass) {
  auto found = std::find_if(list.begin(), list.end(), [&](const Decision& d) {
    return d.keycode == input.keycode && d.down == input.down && d.time == input.time;
  });
  if (found == list.end()) return false;
  pass = found->pass;
  list.erase(found);
  return true;
}

void KeyRouter::remember(std::deque<Decision>& list, Decision decision) {
  list.push_back(decision);
  if (list.size() > maxPending) list.pop_front();
}

bool KeyRouter::handle(const XKeyInput& input) {
  bool pass = true;
  if (input.kind == XKeyInput::Kind::Raw) {
    if (take(decidedGrabbed_, input, pass)) return false;  // already heard through the grab
    // Our own events are never reported; if a grab catches their twin, it
    // passes as posted.
    std::optional<bool> own = input.synthetic ? takeOwn(input.keycode, input.down) : std::nullopt;
    pass = own ? *own : decide_(input.keycode, input.down, false);
    remember(decidedRaw_, {input.keycode, input.down, input.time, pass});
    return false;
  }
  if (input.repeat) return decide_(input.keycode, input.down, true);
  if (take(decidedRaw_, input, pass)) return pass;
  std::optional<bool> own = input.synthetic ? takeOwn(input.keycode, input.down) : std::nullopt;
  pass = own ? *own : decide_(input.keycode, input.down, false);
  remember(decidedGrabbed_, {input.keycode, input.down, input.time, pass});
  return pass;
}

}  // namespace quorvel::platform::linuxdesktop
