#include "platform/linux/x11/x11_keymap.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XKBstr.h>

#include <cstring>
#include <string_view>

#include "platform/linux/xkb_key_codes.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Latin-1 key symbols are their code points; the Unicode block is offset.
char32_t characterOf(KeySym symbol) {
  if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff)) return static_cast<char32_t>(symbol);
  if (symbol >= 0x1000100 && symbol <= 0x110ffff) return static_cast<char32_t>(symbol - 0x1000000);
  return 0;
}

}  // namespace

bool XKeymap::load(Display* display) {
  XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
  if (!xkb) return false;
  if (XkbGetNames(display, XkbKeyNamesMask, xkb) != Success || !xkb->names || !xkb->names->keys) {
    XkbFreeKeyboard(xkb, 0, True);
    return false;
  }
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  group_ = state.group % maxGroups;
  for (int code = 0; code < codes; ++code) {
    logical_[code] = unnamedKeyBase + code;
    base_[code].fill(0);
    if (code < xkb->min_key_code || code > xkb->max_key_code) continue;
    const char* raw = xkb->names->keys[code].name;
    std::string_view name(raw, strnlen(raw, XkbKeyNameLength));
    if (auto known = keycodeForXkbName(name)) logical_[code] = *known;
    int groups = XkbKeyNumGroups(xkb, code);
    if (groups == 0) continue;
    for (int group = 0; group < maxGroups; ++group) {
      int own = group % groups;  // a key with fewer groups wraps, as the server does
      if (XkbKeyGroupWidth(xkb, code, own) > 0) base_[code][group] = characterOf(XkbKeySymEntry(xkb, code, 0, own));
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  loaded_ = true;
  return true;
}

std::int64_t XKeymap::keycodeOf(int xKeycode) const {
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes) return unnamedKeyBase + xKeycode;
  return logical_[xKeycode];
}

std::optional<int> XKeymap::xKeycodeOf(std::int64_t keycode) const {
  if (!loaded_) return std::nullopt;
  for (int code = 0; code < codes; ++code) {
    if (logical_[code] == keycode) return code;
  }
  return std::nullopt;
}

std::optional<char32_t> XKeymap::typedCharacter(int xKeycode) const {
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes || base_[xKeycode][group_] == 0) return std::nullopt;
  return base_[xKeycode][group_];
}

bool XKeymap::isLatin(int xKeycode, int group) const {
  char32_t c = base_[xKeycode][group];
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

std::optional<int> XKeymap::latinGroup(int xKeycode) const {
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes) return std::nullopt;
  for (int group = 0; group < maxGroups; ++group) {
    if (isLatin(xKeycode, group)) return group;
  }
  return std::nullopt;
}

std::optional<char32_t> XKeymap::shortcutCharacter(int xKeycode) const {
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes) return std::nullopt;
  if (isLatin(xKeycode, group_)) return base_[xKeycode][group_];
  if (auto latin = latinGroup(xKeycode)) return base_[xKeycode][*latin];
  return typedCharacter(xKeycode);
}

std::optional<int> XKeymap::shortcutGroup(int xKeycode, int currentGroup) const {
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes) return std::nullopt;
  int current = ((currentGroup % maxGroups) + maxGroups) % maxGroups;
  if (isLatin(xKeycode, current)) return std::nullopt;
  auto latin = latinGroup(xKeycode);
  return latin && *latin != current ? latin : std::nullopt;
}

}  // namespace quorvel::platform::linuxdesktop
