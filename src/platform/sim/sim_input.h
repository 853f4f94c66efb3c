#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/keyboard.h"

namespace quorvel::sim {

/// A key event the program posted.
struct PostedKey {
  std::int64_t keycode;
  bool down;
  std::uint64_t flags;
  std::int64_t marker;
};

/// Keyboard, pointer and layout of the in-memory desktop: scripted events go
/// through the installed taps; posted events are recorded.
class SimKeyboard : public platform::Keyboard, public platform::KeyboardLayout {
 public:
  // ---- Keyboard
  std::unique_ptr<platform::EventTap> createKeyboardTap(platform::KeyTapCallback callback) override;
  std::unique_ptr<platform::EventTap> createPointerTap(platform::PointerTapCallback callback) override;
  bool hardwareKeyDown(std::int64_t keycode) override { return keysDown.count(keycode) > 0; }
  std::uint64_t hardwareFlags() override { return flags; }
  std::unique_ptr<platform::KeyEventSource> createEventSource() override;
  std::optional<platform::Unavailable> tapUnavailable() override { return unavailable; }
  std::optional<platform::Refusal> eventSourceRefusal() override { return eventSourceRefusalCause; }
  void onTriggerBinding(platform::TriggerBindingCallback told) override { bindingTold_ = std::move(told); }
  void onConsentToken(std::function<void(const std::string&)> told) override {
    if (consentToken && told) told(*consentToken);
  }

  // ---- KeyboardLayout
  bool hasUnicodeLayout() override { return hasLayout; }
  std::optional<std::u16string> translateWithCommand(std::int64_t keycode) override;
  /// Command by default; left Control as on Linux when `controlPastes`.
  std::int64_t pasteModifierKeycode() override { return controlPastes ? platform::Key::Control : platform::Key::Command; }
  std::uint64_t pasteModifierFlag() override {
    return controlPastes ? platform::Modifier::Control | platform::Modifier::LeftControlKey : platform::Modifier::Command;
  }

  /// Sends an event through the keyboard tap; true when it passed on.
  bool deliverKey(const platform::TapEvent& event);
  void deliverPointer(const platform::TapEvent& event);
  bool keyboardTapInstalled() const { return static_cast<bool>(keyTap_); }

  bool refuseKeyboardTap = false;
  bool refusePointerTap = false;
  /// A desktop where keys cannot be watched at all (no display server): no
  /// tap, and this cause.
  std::optional<platform::Unavailable> unavailable;
  bool eventSourceFails = false;
  std::optional<platform::Refusal> eventSourceRefusalCause;
  /// A desktop that binds the trigger as a shortcut, with this outcome, each
  /// time the tap announces a new trigger (a portal's global shortcuts).
  std::optional<platform::TriggerBinding> triggerBinding;
  /// The consent token the desktop hands over when the helper starts.
  std::optional<std::string> consentToken;
  /// Told of every event posted (the binary's journal).
  std::function<void(const PostedKey&)> onPost;
  /// How the desktop answers a posted key (an application that pastes).
  std::function<void(const PostedKey&)> reactToPost;
  std::set<int> failingPosts;  // attempts (0 = the first) whose event cannot be created
  int postAttempts = 0;
  std::set<std::int64_t> keysDown;
  std::uint64_t flags = 0;
  std::vector<PostedKey> posted;
  bool hasLayout = true;
  bool controlPastes = false;
  std::map<std::int64_t, std::u16string> commandTranslations = usLayout();  // keycode -> what it types with Command
  /// The letter keys of the US (ANSI) layout, and of Dvorak on the same keys.
  static std::map<std::int64_t, std::u16string> usLayout();
  static std::map<std::int64_t, std::u16string> dvorakLayout();
  int tapEnables = 0;
  /// The keys the tap said it may remove; a platform that intercepts keys in
  /// advance could remove no others, so removing any other is recorded.
  std::set<std::int64_t> removableKeys;
  std::vector<std::int64_t> unannouncedRemovals;

 /// Announced removable keys; binds a new trigger where the desktop does.
  void announceRemovable(const std::vector<std::int64_t>& keycodes);

 private:
  platform::TriggerBindingCallback bindingTold_;
  std::optional<std::int64_t> boundTrigger_;
  platform::KeyTapCallback keyTap_;
  platform::PointerTapCallback pointerTap_;
};

/// The clipboard of the in-memory desktop.
class SimClipboard : public platform::Clipboard {
 public:
  void prepareForNewContents(bool currentHostOnly) override {
    contents.clear();
    lastCurrentHostOnly = currentHostOnly;
  }
  bool setString(std::string_view text) override;
  bool setData(std::string_view data, std::string_view type) override;
  /// The plain text becomes the primary selection.
  bool offerAsPrimary() override;
  std::optional<std::uint64_t> textReads() override { return reads; }
  std::optional<platform::Refusal> refusal() override { return refusalCause; }

  static constexpr const char* plainTextType = "public.utf8-plain-text";
  std::map<std::string, std::string, std::less<>> contents;
  std::set<std::string, std::less<>> refusedTypes;
  std::optional<std::string> primary;
  /// How often others read the text; tests move it, a value-less one tells nothing.
  std::optional<std::uint64_t> reads = 0;
  bool lastCurrentHostOnly = false;
  /// Why a refused write was refused, as the desktop tells it.
  std::optional<platform::Refusal> refusalCause;
};

}  // namespace quorvel::sim
