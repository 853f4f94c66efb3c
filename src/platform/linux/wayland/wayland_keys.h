#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/wayland/wayland_connection.h"
#include "platform/run_loop.h"

struct wl_seat;
struct wl_keyboard;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace quorvel::platform::linuxdesktop {

/// The keyboard layout and key posting of a wlroots compositor: the keymap
/// the compositor gives the seat's keyboard (the current layout; the
/// defaults of XKB when it gives none), and a virtual keyboard that types
/// with that keymap, so that the key typing "v" in it is the one posted.
/// Main thread; `createEventSource` hands out a source usable from any.
class WaylandKeys : public KeyboardLayout {
 public:
  /// Null when the compositor has no seat. Without a virtual keyboard it
  /// tells the layout only.
  static std::unique_ptr<WaylandKeys> create(WaylandConnection& connection, RunLoop& loop);
  ~WaylandKeys() override;

  bool hasUnicodeLayout() override { return keymap_ != nullptr; }
  std::optional<std::u16string> translateWithCommand(std::int64_t keycode) override;
  std::int64_t pasteModifierKeycode() override { return Key::Control; }
  std::uint64_t pasteModifierFlag() override { return Modifier::Control; }

  /// Whether keys can be posted through a virtual keyboard.
  bool canPost() const { return keyboard_ != nullptr; }
  /// Posts keys through the virtual keyboard; null when there is none.
  std::unique_ptr<KeyEventSource> createEventSource();
  /// One key, with the modifiers of `flags` held; false when it cannot be
  /// named in the keymap or the compositor is gone.
  bool post(std::int64_t keycode, bool down, std::uint64_t flags);

 private:
  WaylandKeys(WaylandConnection& connection, RunLoop& loop);
  bool start(zwp_virtual_keyboard_manager_v1* manager);
  void useKeymap(const std::string& text);
  std::optional<xkb_keycode_t> keyOf(std::int64_t keycode) const;

  static void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void keymapGiven(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd, std::uint32_t size);

  struct ContextUnref {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
  };
  struct KeymapUnref {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
  };

  WaylandConnection& connection_;
  RunLoop& loop_;
  wl_seat* seat_ = nullptr;
  wl_keyboard* seatKeyboard_ = nullptr;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::optional<std::string> seatKeymap_;
  std::unique_ptr<xkb_context, ContextUnref> context_;
  std::unique_ptr<xkb_keymap, KeymapUnref> keymap_;
  std::uint32_t depressed_ = 0;
};

}  // namespace quorvel::platform::linuxdesktop
