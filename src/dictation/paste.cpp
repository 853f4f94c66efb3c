#include "dictation/paste.h"

#include <array>

#include "dictation/key_tables.h"

namespace quorvel::Scribe {

std::optional<FrontApplication> Paste::frontmost() {
  auto application = platform_.workspace.frontmostApplication();
  if (!application) return std::nullopt;
  return FrontApplication{application->processIdentifier, application->localizedName};
}

std::optional<FrontApplication> Paste::frontmostOnMain() {
  return platform::runOnMain<std::optional<FrontApplication>>(platform_.runLoop, [this] { return frontmost(); });
}

bool Paste::bringToFront(platform::Pid pid) {
  auto isTarget = [pid](const std::optional<FrontApplication>& front) { return front && front->pid == pid; };
  if (isTarget(frontmostOnMain())) return true;
  bool accepted = platform::runOnMain<bool>(platform_.runLoop, [this, pid] {
    return platform_.workspace.applicationWithPid(pid).has_value() && platform_.workspace.activate(pid);
  });
  if (!accepted) {
    channel_.log("could not re-activate the dictation target");
    return false;
  }
  platform::RunLoop& loop = platform_.runLoop;
  double deadline = loop.now() + 0.5;
  while (!isTarget(frontmostOnMain()) && loop.now() < deadline) loop.sleep(0.02);
  return isTarget(frontmostOnMain());
}

std::optional<bool> Paste::focusedTextField() {
  platform::Accessibility& ax = platform_.accessibility;
  auto focused = ax.copyAttributeValue(ax.systemWideElement(), "AXFocusedUIElement");
  const platform::Element* element = focused ? std::get_if<platform::Element>(&*focused) : nullptr;
  if (!element || !*element) return std::nullopt;
  auto role = ax.copyAttributeValue(*element, "AXRole");
  const std::string* roleText = role ? std::get_if<std::string>(&*role) : nullptr;
  static constexpr std::array<std::string_view, 4> textRoles = {"AXTextField", "AXTextArea", "AXComboBox",
                                                                 "AXSearchField"};
  if (roleText) {
    for (std::string_view textRole : textRoles) {
      if (*roleText == textRole) return true;
    }
  }
  if (auto settable = ax.isAttributeSettable(*element, "AXValue")) return *settable;
  if (roleText) return false;
  return std::nullopt;
}

void Paste::waitForModifiersReleased() {
  platform::RunLoop& loop = platform_.runLoop;
  double deadline = loop.now() + 1.0;
  while (platform_.keyboard.hardwareFlags() & Flag::HeldModifiers) {
    if (loop.now() >= deadline) {
      channel_.log("modifiers still held, pasting anyway");
      return;
    }
    loop.sleep(0.01);
  }
}

std::int64_t Paste::vKeycode() {
  platform::KeyboardLayout& layout = platform_.keyboardLayout;
  if (!layout.hasUnicodeLayout()) {
    channel_.log("no Unicode keyboard layout, using the ANSI V keycode");
    return KeyCode::AnsiV;
  }
  for (std::int64_t keycode = 0; keycode <= 127; ++keycode) {
    auto typed = layout.translateWithCommand(keycode);
    if (typed && typed->size() == 1 && (*typed)[0] == u'v') return keycode;
  }
  channel_.log("could not map ⌘V in the current keyboard layout, using the ANSI V keycode");
  return KeyCode::AnsiV;
}

void Paste::pasteChord(bool submit) {
  std::int64_t v = platform::runOnMain<std::int64_t>(platform_.runLoop, [this] { return vKeycode(); });
  auto source = platform_.keyboard.createEventSource();
  if (!source) {
    channel_.send("error", {{"code", "paste_failed"}, {"message", "could not create an event source"}});
    return;
  }
  std::int64_t modifier = platform_.keyboardLayout.pasteModifierKeycode();
  std::uint64_t flag = platform_.keyboardLayout.pasteModifierFlag();
  bool complete = source->postKey(modifier, true, flag, eventMarker) && source->postKey(v, true, flag, eventMarker) &&
                  source->postKey(v, false, flag, eventMarker);
  platform_.runLoop.sleep(0.06);
  // Released in every case, so a partial chord never leaves the modifier down.
  bool released = source->postKey(modifier, false, 0, eventMarker);
  if (!released || !complete) {
    channel_.send("error", {{"code", "paste_failed"}, {"message", "could not send the paste chord"}});
    return;
  }
  if (submit) {
    platform_.runLoop.sleep(0.15);
    bool pressed = source->postKey(KeyCode::Return, true, 0, eventMarker) &&
                   source->postKey(KeyCode::Return, false, 0, eventMarker);
    if (!pressed) channel_.log("could not press Enter after the paste");
  }
  channel_.send("chord_sent");
}

}  // namespace quorvel::Scribe
