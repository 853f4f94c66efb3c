#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/refusal.h"
#include "platform/unavailable.h"

namespace quorvel::platform {

/// Key codes as the host's JSON protocol carries them (the virtual key codes
/// of the desktop the protocol was first written for); every backend turns
/// its own keys into these. The keys with a name of their own in the logic:
namespace Key {
inline constexpr std::int64_t AnsiV = 9;
inline constexpr std::int64_t Return = 36;
inline constexpr std::int64_t Escape = 53;
inline constexpr std::int64_t RightCommand = 54;
inline constexpr std::int64_t Command = 55;
inline constexpr std::int64_t Shift = 56;
inline constexpr std::int64_t CapsLock = 57;
inline constexpr std::int64_t Option = 58;
inline constexpr std::int64_t Control = 59;
inline constexpr std::int64_t RightShift = 60;
inline constexpr std::int64_t RightOption = 61;
inline constexpr std::int64_t RightControl = 62;
inline constexpr std::int64_t Function = 63;
inline constexpr std::int64_t KeypadEnter = 76;
inline constexpr std::int64_t Insert = 114;  // Help on Apple keyboards
}  // namespace Key

/// The bits of a modifier flag word as the host's JSON protocol carries them:
/// one bit per modifier, and a device bit telling which key of a pair is down.
namespace Modifier {
inline constexpr std::uint64_t CapsLock = 0x10000;
inline constexpr std::uint64_t Shift = 0x20000;
inline constexpr std::uint64_t Control = 0x40000;
inline constexpr std::uint64_t Option = 0x80000;
inline constexpr std::uint64_t Command = 0x100000;
inline constexpr std::uint64_t Function = 0x800000;
inline constexpr std::uint64_t Held = Shift | Control | Option | Command;
inline constexpr std::uint64_t LeftControlKey = 0x1;
inline constexpr std::uint64_t LeftShiftKey = 0x2;
inline constexpr std::uint64_t RightShiftKey = 0x4;
inline constexpr std::uint64_t LeftCommandKey = 0x8;
inline constexpr std::uint64_t RightCommandKey = 0x10;
inline constexpr std::uint64_t LeftOptionKey = 0x20;
inline constexpr std::uint64_t RightOptionKey = 0x40;
inline constexpr std::uint64_t RightControlKey = 0x2000;
}  // namespace Modifier

/// Event types as the session taps number them.
namespace TapEventType {
inline constexpr std::uint32_t LeftMouseDown = 1;
inline constexpr std::uint32_t LeftMouseUp = 2;
inline constexpr std::uint32_t RightMouseDown = 3;
inline constexpr std::uint32_t RightMouseUp = 4;
inline constexpr std::uint32_t KeyDown = 10;
inline constexpr std::uint32_t KeyUp = 11;
inline constexpr std::uint32_t FlagsChanged = 12;
inline constexpr std::uint32_t ScrollWheel = 22;
inline constexpr std::uint32_t OtherMouseDown = 25;
inline constexpr std::uint32_t OtherMouseUp = 26;
inline constexpr std::uint32_t TapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t TapDisabledByUserInput = 0xFFFFFFFF;
}  // namespace TapEventType

/// One event seen by a tap, with the fields the key logic reads.
struct TapEvent {
  std::uint32_t type = 0;
  std::int64_t keycode = 0;         // physical (virtual) key code
  bool autorepeat = false;
  std::uint64_t flags = 0;          // modifier flag word, device bits included
  std::int64_t sourceUserData = 0;  // carries the poster's marker
  std::int64_t scrollPhase = 0;
  std::int64_t momentumPhase = 0;
};

/// A tap installed in the session's event stream.
class EventTap {
 public:
  virtual ~EventTap() = default;
  virtual void enable() = 0;
  /// The keys the callback may remove from now on. A platform that can
  /// remove only keys it intercepts in advance intercepts just these; one
  /// that sees every event first needs no notice.
  virtual void setRemovableKeys(const std::vector<std::int64_t>& /*keycodes*/) {}
};

/// What became of the trigger where the desktop binds it as a global
/// shortcut instead of letting keys be watched (a desktop portal).
struct TriggerBinding {
  enum class Outcome : std::uint8_t {
    Bound,            // the desktop bound it to `shortcut`
    BoundWithoutKey,  // bound, with no key (the key is taken, or the desktop left it to the user)
    NoApplicationId,  // the desktop binds shortcuts only for an application it knows
    Declined,         // the user said no in the desktop's dialog
    Refused,          // the desktop refused for another reason
  };
  std::int64_t keycode = 0;  // the trigger as asked for
  Outcome outcome = Outcome::Refused;
  /// The key as the desktop describes what it bound ("F8"); empty when none.
  std::string shortcut;
  /// What the desktop was told of the host's application id, which says
  /// what the host can do about NoApplicationId.
  enum class ApplicationId : std::uint8_t {
    NotNamed,   // the host named none
    Told,       // the desktop took it
    CannotTell, // the desktop's portal cannot be told one
    NotTaken,   // the desktop refused it
  };
  ApplicationId applicationId = ApplicationId::NotNamed;
};
using TriggerBindingCallback = std::function<void(const TriggerBinding&)>;

/// Returns true to pass the event on, false to remove it from the stream.
using KeyTapCallback = std::function<bool(const TapEvent&)>;
using PointerTapCallback = std::function<void(const TapEvent&)>;

/// Posts key events into the input stream as if typed.
class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
  /// False when the event could not be created (nothing was posted).
  virtual bool postKey(std::int64_t keycode, bool down, std::uint64_t flags,
                       std::int64_t marker) = 0;
};

/// Session-wide keyboard and pointer access.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// An active filter on key down, key up and modifier changes, or none.
  virtual std::unique_ptr<EventTap> createKeyboardTap(KeyTapCallback callback) = 0;
  /// A listen-only tap on pointer buttons and scrolling, or none.
  virtual std::unique_ptr<EventTap> createPointerTap(PointerTapCallback callback) = 0;
  /// Whether the key is physically down now.
  virtual bool hardwareKeyDown(std::int64_t keycode) = 0;
  /// The flag word of the keys physically down now.
  virtual std::uint64_t hardwareFlags() = 0;
  /// A source for posting key events, or none.
  virtual std::unique_ptr<KeyEventSource> createEventSource() = 0;
  /// Why there was no source, where the desktop says.
  virtual std::optional<Refusal> eventSourceRefusal() { return std::nullopt; }
  /// Told what became of each trigger the desktop binds as a shortcut;
  /// desktops that let keys be watched never call it.
  virtual void onTriggerBinding(TriggerBindingCallback /*told*/) {}
  /// Told each token that lets the next run skip the desktop's consent
  /// dialog (handed to the host, which keeps it; this process stores none).
  virtual void onConsentToken(std::function<void(const std::string& token)> /*told*/) {}
  /// Why no keyboard tap can be had here, when the cause is not a refused
  /// permission (no display server, no portal); none otherwise.
  virtual std::optional<Unavailable> tapUnavailable() { return std::nullopt; }
};

/// The current keyboard layout.
class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  /// Whether layout data is available at all.
  virtual bool hasUnicodeLayout() = 0;
  /// What the key types with Command (the paste modifier) held, without dead
  /// keys; no value when the translation fails.
  virtual std::optional<std::u16string> translateWithCommand(std::int64_t keycode) = 0;
  /// The modifier of the paste chord: Command on macOS, Control elsewhere.
  virtual std::int64_t pasteModifierKeycode() { return 55; }
  virtual std::uint64_t pasteModifierFlag() { return 0x100000; }
};

}  // namespace quorvel::platform
