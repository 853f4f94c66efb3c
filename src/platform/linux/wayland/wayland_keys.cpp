#include "platform/linux/wayland/wayland_keys.h"

#include <glib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/glib_owned.h"
#include "platform/linux/xkb_key_codes.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// With the connection's own wait, every first-use wait together stays under
// the 2 s an ending may take, whatever the compositor does.
constexpr std::chrono::milliseconds answerTimeout{250};
// Keymaps are tens of kilobytes.
constexpr std::uint32_t maxKeymapSize = 1u << 20;
constexpr std::uint32_t keymapFormatXkbV1 = 1;  // wl_keyboard.keymap_format.xkb_v1

// XKB numbers keys 8 above the kernel, which the protocol speaks.
constexpr xkb_keycode_t xkbOffset = 8;

void ignoreName(void*, wl_seat*, const char*) {}
void ignoreEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void ignoreLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void ignoreKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignoreModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignoreRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

class VirtualKeySource : public KeyEventSource {
 public:
  VirtualKeySource(WaylandKeys& keys, RunLoop& loop) : keys_(keys), loop_(loop) {}
  bool postKey(std::int64_t keycode, bool down, std::uint64_t flags, std::int64_t) override {
    return runOnMain<bool>(loop_, [this, keycode, down, flags] { return keys_.post(keycode, down, flags); });
  }

 private:
  WaylandKeys& keys_;
  RunLoop& loop_;
};

}  // namespace

std::unique_ptr<WaylandKeys> WaylandKeys::create(WaylandConnection& connection, RunLoop& loop) {
  const auto* managerGlobal = connection.find(zwp_virtual_keyboard_manager_v1_interface.name);
  const auto* seatGlobal = connection.find(wl_seat_interface.name);
  if (!seatGlobal) return nullptr;
  std::unique_ptr<WaylandKeys> keys(new WaylandKeys(connection, loop));
  static const wl_seat_listener seatListener = {&WaylandKeys::seatCapabilities, ignoreName};
  keys->seat_ = static_cast<wl_seat*>(connection.bind(*seatGlobal, &wl_seat_interface, 1));
  wl_seat_add_listener(keys->seat_, &seatListener, keys.get());
  // Without a virtual keyboard (GNOME, KDE) the keymap still tells the layout.
  auto* manager = managerGlobal ? static_cast<zwp_virtual_keyboard_manager_v1*>(connection.bind(
                                      *managerGlobal, &zwp_virtual_keyboard_manager_v1_interface, 1))
                                : nullptr;
  // The seat says it has a keyboard, then the keyboard its keymap.
  connection.roundtrip(answerTimeout);
  if (keys->seatKeyboard_) connection.roundtrip(answerTimeout);
  if (!keys->start(manager)) return nullptr;
  return keys;
}

WaylandKeys::WaylandKeys(WaylandConnection& connection, RunLoop& loop)
    : connection_(connection), loop_(loop), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandKeys::~WaylandKeys() {
  if (keyboard_) {
    if (depressed_) zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);  // nothing left held
    zwp_virtual_keyboard_v1_destroy(keyboard_);
  }
  if (manager_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));  // no destructor request
  if (seatKeyboard_) wl_keyboard_destroy(seatKeyboard_);
  if (seat_) wl_seat_destroy(seat_);
  connection_.flush();
}

void WaylandKeys::seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<WaylandKeys*>(data);
  if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) || self->seatKeyboard_) return;
  static const wl_keyboard_listener listener = {&WaylandKeys::keymapGiven, ignoreEnter,     ignoreLeave,
                                                ignoreKey,                  ignoreModifiers, ignoreRepeat};
  self->seatKeyboard_ = wl_seat_get_keyboard(seat);
  wl_keyboard_add_listener(self->seatKeyboard_, &listener, self);
}

void WaylandKeys::keymapGiven(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* self = static_cast<WaylandKeys*>(data);
  if (format == keymapFormatXkbV1 && size > 0 && size <= maxKeymapSize) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      const char* text = static_cast<const char*>(mapped);
      self->seatKeymap_ = std::string(text, ::strnlen(text, size));
      ::munmap(mapped, size);
    }
  }
  ::close(fd);
}

// A keymap that can type the paste chord by named keys: Control, and a key
// whose first level is "v". A program's private keymap (one typing a few
// symbols) is no layout.
static bool canPaste(xkb_keymap* keymap) {
  if (xkb_keymap_key_by_name(keymap, "LCTL") == XKB_KEYCODE_INVALID) return false;
  for (std::int64_t keycode = 0; keycode <= 127; ++keycode) {
    auto name = xkbNameForKeycode(keycode);
    if (!name) continue;
    xkb_keycode_t key = xkb_keymap_key_by_name(keymap, std::string(*name).c_str());
    const xkb_keysym_t* syms = nullptr;
    if (key != XKB_KEYCODE_INVALID && xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms) == 1 &&
        syms[0] == XKB_KEY_v) {
      return true;
    }
  }
  return false;
}

bool WaylandKeys::start(zwp_virtual_keyboard_manager_v1* manager) {
  manager_ = manager;
  if (!context_) return false;
  if (seatKeymap_) {
    keymap_.reset(xkb_keymap_new_from_string(context_.get(), seatKeymap_->c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap_ && !canPaste(keymap_.get())) keymap_.reset();
  }
  // No keyboard on the seat yet: XKB's defaults (XKB_DEFAULT_LAYOUT and the like, else "us").
  if (!keymap_) keymap_.reset(xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap_) return false;
  if (!manager_) return true;

  GMemoryOwned<char> text(xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
  if (!text) return false;
  std::size_t size = std::strlen(text.get()) + 1;
  int fd = ::memfd_create("quorvel-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::write(fd, text.get(), size) == static_cast<ssize_t>(size);
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
  if (written) zwp_virtual_keyboard_v1_keymap(keyboard_, keymapFormatXkbV1, fd, static_cast<std::uint32_t>(size));
  ::close(fd);  // the request carries a copy
  // A compositor that refuses this client a virtual keyboard ends the connection.
  return written && connection_.roundtrip(answerTimeout);
}

std::optional<xkb_keycode_t> WaylandKeys::keyOf(std::int64_t keycode) const {
  auto name = xkbNameForKeycode(keycode);
  if (!name || !keymap_) return std::nullopt;
  xkb_keycode_t key = xkb_keymap_key_by_name(keymap_.get(), std::string(*name).c_str());
  if (key == XKB_KEYCODE_INVALID || key < xkbOffset) return std::nullopt;
  return key;
}

std::optional<std::u16string> WaylandKeys::translateWithCommand(std::int64_t keycode) {
  auto key = keyOf(keycode);
  if (!key) return std::nullopt;
  const xkb_keysym_t* syms = nullptr;
  // What the key types in the first group without other modifiers: Control
  // leaves the symbol as it is.
  if (xkb_keymap_key_get_syms_by_level(keymap_.get(), *key, 0, 0, &syms) != 1) return std::nullopt;
  std::uint32_t code = xkb_keysym_to_utf32(syms[0]);
  if (code == 0 || code > 0x10FFFF) return std::nullopt;
  if (code < 0x10000) return std::u16string(1, static_cast<char16_t>(code));
  code -= 0x10000;
  return std::u16string{static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
}

std::unique_ptr<KeyEventSource> WaylandKeys::createEventSource() {
  if (!keyboard_ || !keymap_) return nullptr;
  return std::make_unique<VirtualKeySource>(*this, loop_);
}

bool WaylandKeys::post(std::int64_t keycode, bool down, std::uint64_t flags) {
  auto key = keyOf(keycode);
  if (!key || !keyboard_ || !connection_.alive()) return false;
  std::uint32_t depressed = 0;
  const std::pair<std::uint64_t, const char*> modifiers[] = {
      {Modifier::Shift, XKB_MOD_NAME_SHIFT}, {Modifier::Control, XKB_MOD_NAME_CTRL},
      {Modifier::Option, XKB_MOD_NAME_ALT}, {Modifier::Command, XKB_MOD_NAME_LOGO}};
  for (const auto& [flag, name] : modifiers) {
    xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_.get(), name);
    if ((flags & flag) && index != XKB_MOD_INVALID && index < 32) depressed |= 1u << index;
  }
  auto now = static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
  // The compositor takes a virtual keyboard's modifiers as told, not from its keys.
  zwp_virtual_keyboard_v1_key(keyboard_, now, *key - xkbOffset, down ? 1 : 0);
  if (depressed != depressed_) {
    zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed, 0, 0, 0);
    depressed_ = depressed;
  }
  connection_.flush();
  return connection_.alive();
}

}  // namespace quorvel::platform::linuxdesktop
