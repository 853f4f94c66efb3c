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
  for (int code = 0; code < codes; ++code) {
    logical_[code] = unnamedKeyBase + code;
    typed_[code] = 0;
    if (code < xkb->min_key_code || code > xkb->max_key_code) continue;
    const char* raw = xkb->names->keys[code].name;
    std::string_view name(raw, strnlen(raw, XkbKeyNameLength));
    if (auto known = keycodeForXkbName(name)) logical_[code] = *known;
    int groups = XkbKeyNumGroups(xkb, code);
    if (groups == 0) continue;
    int group = state.group % groups;  // out-of-range groups wrap
    if (XkbKeyGroupWidth(xkb, code, group) > 0) typed_[code] = characterOf(XkbKeySymEntry(xkb, code, 0, group));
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
  if (!loaded_ || xKeycode < 0 || xKeycode >= codes || typed_[xKeycode] == 0) return std::nullopt;
  return typed_[xKeycode];
}

}  // namespace quorvel::platform::linuxdesktop
