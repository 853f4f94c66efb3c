#include "dictation/paste.h"

#include <algorithm>
#include <array>

#include "dictation/key_tables.h"
#include "dictation/refusal_words.h"
#include "platform/roles.h"

namespace quorvel::Scribe {

std::optional<FrontApplication> Paste::frontmost() {
  auto application = platform_.workspace.frontmostApplication();
  if (!application) return std::nullopt;
  return FrontApplication{application->processIdentifier, application->localizedName,
                          application->bundleIdentifier};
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
  auto focused = ax.copyAttributeValue(ax.systemWideElement(), platform::Attribute::FocusedElement);
  const platform::Element* element = focused ? std::get_if<platform::Element>(&*focused) : nullptr;
  if (!element || !*element) return std::nullopt;
  auto role = ax.copyAttributeValue(*element, platform::Attribute::Role);
  const std::string* roleText = role ? std::get_if<std::string>(&*role) : nullptr;
  static constexpr std::array<std::string_view, 4> textRoles = {platform::roles::textField, platform::roles::textArea,
                                                                 platform::roles::comboBox, platform::roles::searchField};
  if (roleText) {
    for (std::string_view textRole : textRoles) {
      if (*roleText == textRole) return true;
    }
  }
  if (auto settable = ax.isAttributeSettable(*element, platform::Attribute::Value)) return *settable;
  if (roleText) return false;
  return std::nullopt;
}

void Paste::waitForModifiersReleased() {
  platform::RunLoop& loop = platform_.runLoop;
  double deadline = loop.now() + 1.0;
  while (platform_.keyboard.hardwareFlags() & platform::Modifier::Held) {
    if (loop.now() >= deadline) {
      channel_.log("modifiers still held, pasting anyway");
      return;
    }
    loop.sleep(0.01);
  }
}

std::int64_t Paste::vKeycode() {
  platform::KeyboardLayout& layout = platform_.keyboardLayout;
  // Said in the words of the system that pastes with Command, or of one that
  // pastes with Control (where applications fall back to the key in V's
  // place themselves, so the paste still lands).
  bool command = layout.pasteModifierKeycode() == platform::Key::Command;
  if (!layout.hasUnicodeLayout()) {
    channel_.log(command ? "no Unicode keyboard layout, using the ANSI V keycode"
                         : "the keyboard layout could not be read; pasting with the key in V's place on a US keyboard");
    return platform::Key::AnsiV;
  }
  for (std::int64_t keycode = 0; keycode <= 127; ++keycode) {
    auto typed = layout.translateWithCommand(keycode);
    if (typed && typed->size() == 1 && (*typed)[0] == u'v') return keycode;
  }
  channel_.log(command ? "could not map ⌘V in the current keyboard layout, using the ANSI V keycode"
                       : "no key types v in the current keyboard layout; pasting with the key in V's place on a US "
                         "keyboard");
  return platform::Key::AnsiV;
}

bool Paste::terminalFocused() {
  platform::Accessibility& ax = platform_.accessibility;
  auto focused = ax.copyAttributeValue(ax.systemWideElement(), platform::Attribute::FocusedElement);
  const platform::Element* element = focused ? std::get_if<platform::Element>(&*focused) : nullptr;
  if (!element || !*element) return false;
  auto subrole = ax.copyAttributeValue(*element, platform::Attribute::Subrole);
  const std::string* subroleText = subrole ? std::get_if<std::string>(&*subrole) : nullptr;
  return subroleText && *subroleText == platform::roles::terminal;
}

PasteChord Paste::chooseChord(std::optional<PasteChord> requested) {
  if (requested) return *requested;
  // Where the paste modifier is Command every application pastes with it;
  // where it is Control, terminals and a few others paste otherwise.
  if (!(platform_.keyboardLayout.pasteModifierFlag() & platform::Modifier::Control)) return PasteChord::ControlV;
  PasteTarget target;
  if (auto front = frontmostOnMain()) {
    target.name = front->name;
    target.windowClass = front->bundleIdentifier;
  }
  target.terminalFocused = terminalFocused();
  return rules_.choose(target);
}

Paste::TextMark Paste::markOf(const platform::Element& element) {
  platform::Accessibility& ax = platform_.accessibility;
  TextMark mark;
  if (auto count = ax.copyAttributeValue(element, platform::Attribute::NumberOfCharacters)) {
    if (const double* number = std::get_if<double>(&*count)) mark.characters = *number;
  }
  if (auto range = ax.copyAttributeValue(element, platform::Attribute::SelectedTextRange)) {
    if (const auto* caret = std::get_if<platform::TextRange>(&*range)) mark.caret = *caret;
  }
  return mark;
}

std::optional<Paste::Landing> Paste::markFocusedText() {
  platform::Accessibility& ax = platform_.accessibility;
  auto focused = ax.copyAttributeValue(ax.systemWideElement(), platform::Attribute::FocusedElement);
  const platform::Element* element = focused ? std::get_if<platform::Element>(&*focused) : nullptr;
  if (!element || !*element) return std::nullopt;
  auto subrole = ax.copyAttributeValue(*element, platform::Attribute::Subrole);
  const std::string* subroleText = subrole ? std::get_if<std::string>(&*subrole) : nullptr;
  if (subroleText && *subroleText == platform::roles::secureTextField) return std::nullopt;
  TextMark before = markOf(*element);
  if (!before.characters && !before.caret) return std::nullopt;
  return Landing{*element, before, false, subroleText && *subroleText == platform::roles::terminal};
}

nlohmann::json Paste::landedVerdict(Landing& landing) {
  if (moved(landing)) return true;
  if (!landing.terminal) return false;
  // Nothing on a terminal's screen: known not to have landed only when
  // something else took the focus (its unsafe-paste question, say).
  platform::Accessibility& ax = platform_.accessibility;
  auto focused = ax.copyAttributeValue(ax.systemWideElement(), platform::Attribute::FocusedElement);
  const platform::Element* element = focused ? std::get_if<platform::Element>(&*focused) : nullptr;
  if (!element || !*element) return nullptr;
  return *element == landing.element ? nlohmann::json(nullptr) : nlohmann::json(false);
}

bool Paste::moved(Landing& landing) {
  if (landing.landed) return true;
  TextMark now = markOf(landing.element);
  // A read that failed now tells nothing; a value that changed is the paste.
  landing.landed = (now.characters && now.characters != landing.before.characters) ||
                   (now.caret && now.caret != landing.before.caret);
  return landing.landed;
}

void Paste::confirmRead(std::optional<std::uint64_t> readsBefore, PasteChord chord, std::optional<Landing> landing) {
  // Checks the clipboard's readers and the target's text on the main loop,
  // where the clipboard lives, every 20 ms until both have told or the wait
  // is over.
  struct Watch {
    Paste* paste;
    std::optional<std::uint64_t> before;
    PasteChord chord;
    double deadline;
    std::optional<Landing> landing;
    void operator()() {
      platform::Platform& p = paste->platform_;
      std::optional<std::uint64_t> now = before ? p.clipboard.textReads() : std::nullopt;
      bool read = now && *now > *before;
      bool landed = landing && paste->moved(*landing);
      bool waitRead = before && !read;
      bool waitLanding = landing && !landed;
      if ((waitRead || waitLanding) && p.runLoop.now() < deadline) {
        p.runLoop.postAfter(0.02, *this);
        return;
      }
      paste->channel_.send("paste_read", {{"read", before ? nlohmann::json(read) : nlohmann::json(nullptr)},
                                          {"landed", landing ? paste->landedVerdict(*landing) : nlohmann::json(nullptr)},
                                          {"chord", pasteChordName(chord)}});
    }
  };
  platform_.runLoop.post(Watch{this, readsBefore, chord, platform_.runLoop.now() + readWait, std::move(landing)});
}

void Paste::pasteChord(bool submit, PasteChord chord, bool confirm) {
  // The keys of the chord: modifiers pressed in order, then the key.
  std::int64_t modifier = platform_.keyboardLayout.pasteModifierKeycode();
  std::uint64_t flag = platform_.keyboardLayout.pasteModifierFlag();
  std::vector<std::pair<std::int64_t, std::uint64_t>> modifiers;
  std::int64_t key = platform::Key::Insert;
  if (chord != PasteChord::ShiftInsert) {
    key = platform::runOnMain<std::int64_t>(platform_.runLoop, [this] { return vKeycode(); });
    modifiers.emplace_back(modifier, flag);
  }
  if (chord != PasteChord::ControlV) modifiers.emplace_back(platform::Key::Shift, platform::Modifier::Shift | platform::Modifier::LeftShiftKey);
  if (chord == PasteChord::ShiftInsert) {
    // xterm and its kin paste the primary selection with Shift+Insert.
    platform::runOnMain<bool>(platform_.runLoop, [this] { return platform_.clipboard.offerAsPrimary(); });
  }
  auto source = platform_.keyboard.createEventSource();
  if (!source) {
    nlohmann::json fields = {{"code", "paste_failed"}, {"message", "could not create an event source"}};
    auto refusal = platform::runOnMain<std::optional<platform::Refusal>>(
        platform_.runLoop, [this] { return platform_.keyboard.eventSourceRefusal(); });
    if (refusal) fields.update(refusalFields(*refusal, RefusedUse::Keys));
    channel_.send("error", fields);
    return;
  }
  // Reads counted and text taken in from here on are the target's.
  std::optional<std::uint64_t> readsBefore;
  std::optional<Landing> landing;
  if (confirm) {
    readsBefore = platform::runOnMain<std::optional<std::uint64_t>>(platform_.runLoop,
                                                                    [this] { return platform_.clipboard.textReads(); });
    landing = markFocusedText();
  }
  std::uint64_t flags = 0;
  std::size_t pressed = 0;  // modifiers whose press was tried
  bool complete = true;
  for (const auto& [keycode, bit] : modifiers) {
    flags |= bit;
    ++pressed;
    if (!source->postKey(keycode, true, flags, eventMarker)) {
      complete = false;
      break;
    }
  }
  complete = complete && source->postKey(key, true, flags, eventMarker) && source->postKey(key, false, flags, eventMarker);
  platform_.runLoop.sleep(0.06);
  // Released in every case, last pressed first, so a partial chord never
  // leaves a modifier down.
  bool released = true;
  while (pressed > 0) {
    --pressed;
    flags &= ~modifiers[pressed].second;
    released = source->postKey(modifiers[pressed].first, false, flags, eventMarker) && released;
  }
  if (!released || !complete) {
    channel_.send("error", {{"code", "paste_failed"}, {"message", "could not send the paste chord"}});
    return;
  }
  if (submit) {
    // Watched until Return, which may send the text away (a chat's field
    // empties); a slow read shortens the watch, never the wait.
    platform::RunLoop& loop = platform_.runLoop;
    double returnAt = loop.now() + 0.15;
    while (loop.now() < returnAt) {
      loop.sleep(std::min(0.02, returnAt - loop.now()));
      if (landing && loop.now() < returnAt) moved(*landing);
    }
    bool pressed = source->postKey(platform::Key::Return, true, 0, eventMarker) &&
                   source->postKey(platform::Key::Return, false, 0, eventMarker);
    if (!pressed) channel_.log("could not press Enter after the paste");
  }
  channel_.send("chord_sent");
  if (confirm) confirmRead(readsBefore, chord, std::move(landing));
}

}  // namespace quorvel::Scribe
