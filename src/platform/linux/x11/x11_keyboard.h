#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/modifier_state.h"
#include "platform/keyboard.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_key_router.h"
#include "platform/linux/x11/x11_keymap.h"
#include "platform/run_loop.h"

namespace quorvel::platform::linuxdesktop {

/// The session keyboard on X11. Every key event is seen as an XInput2 raw
/// event; keys the logic may remove are grabbed asynchronously, so the
/// keyboard never waits for this process (stopped or busy, typing goes on),
/// and a grabbed key the logic lets through is posted again through XTEST.
/// Key events are handled on the main thread on a connection of their own;
/// state questions use a second connection.
class X11Keyboard : public Keyboard, public KeyboardLayout {
 public:
  X11Keyboard(RunLoop& loop, std::function<void(const std::string&)> log);
  ~X11Keyboard() override;

  std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback callback) override;
  std::unique_ptr<EventTap> createPointerTap(PointerTapCallback callback) override;
  bool hardwareKeyDown(std::int64_t keycode) override;
  std::uint64_t hardwareFlags() override;
  std::unique_ptr<KeyEventSource> createEventSource() override;
  std::optional<Unavailable> tapUnavailable() override;

  bool hasUnicodeLayout() override;
  std::optional<std::u16string> translateWithCommand(std::int64_t keycode) override;
  std::int64_t pasteModifierKeycode() override { return Key::Control; }
  std::uint64_t pasteModifierFlag() override { return Modifier::Control | Modifier::LeftControlKey; }

  // Used by the taps and the event source; main thread.
  void setRemovableKeys(const std::vector<std::int64_t>& keycodes);
  void stopKeys();
  void stopPointer();
  bool post(std::int64_t keycode, bool down, bool shortcut = false);
  void resumeGrabs();
  /// Gives the user's layout group back if a shortcut was sent in another.
  void restoreGroup();

 private:
  bool connectKeys();
  /// Why no X server answers; said once.
  Unavailable noServer();
  void readEvents();
  bool decide(int xKeycode, bool down, bool repeat);
  void pointerEvent(int button, bool down);
  void repost(int xKeycode, bool down);
  void endGrab(int xKeycode);
  void grab(int xKeycode);
  void ungrab(int xKeycode);
  void applyGrabs();
  XConnection* queryConnection();  // with queryMutex_ held

  RunLoop& loop_;
  std::function<void(const std::string&)> log_;

  // Main thread only.
  std::unique_ptr<XConnection> keys_;
  int xiOpcode_ = 0;
  int xkbEventBase_ = 0;
  std::vector<int> masterKeyboards_;
  std::set<int> xtestDevices_;
  XKeymap keymap_;
  KeyRouter router_;
  KeyTapCallback keyCallback_;
  PointerTapCallback pointerCallback_;
  ModifierState modifiers_;
  std::set<int> wanted_;   // X key codes the logic may remove
  std::set<int> grabbed_;  // X key codes grabbed now
  bool unreachableTold_ = false;
  std::optional<Unavailable> connectFailure_;  // why the last connectKeys failed
  bool suspended_ = false;  // grabs lifted while this process posts keys
  std::optional<int> userGroup_;  // the user's locked group while a shortcut is sent in another
  int groupKey_ = 0;              // the key whose release gives it back
  bool waylandTold_ = false;

  // Any thread, one at a time.
  std::mutex queryMutex_;
  std::unique_ptr<XConnection> query_;
  XKeymap queryKeymap_;
};

}  // namespace quorvel::platform::linuxdesktop
