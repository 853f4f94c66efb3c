#include "platform/sim/sim_input.h"

namespace quorvel::sim {
namespace {

class SimTap : public platform::EventTap {
 public:
  explicit SimTap(int& enables, SimKeyboard* keyboard = nullptr) : enables_(enables), keyboard_(keyboard) {}
  void enable() override { ++enables_; }
  void setRemovableKeys(const std::vector<std::int64_t>& keycodes) override {
    if (keyboard_) keyboard_->announceRemovable(keycodes);
  }

 private:
  int& enables_;
  SimKeyboard* keyboard_;
};

class SimEventSource : public platform::KeyEventSource {
 public:
  explicit SimEventSource(SimKeyboard& keyboard) : keyboard_(keyboard) {}
  bool postKey(std::int64_t keycode, bool down, std::uint64_t flags, std::int64_t marker) override {
    if (keyboard_.failingPosts.count(keyboard_.postAttempts++)) return false;
    keyboard_.posted.push_back({keycode, down, flags, marker});
    if (keyboard_.onPost) keyboard_.onPost(keyboard_.posted.back());
    if (keyboard_.reactToPost) keyboard_.reactToPost(keyboard_.posted.back());
    // A posted event goes through the session's taps like a typed one.
    platform::TapEvent event;
    event.type = down ? platform::TapEventType::KeyDown : platform::TapEventType::KeyUp;
    event.keycode = keycode;
    event.flags = flags;
    event.sourceUserData = marker;
    keyboard_.deliverKey(event);
    return true;
  }

 private:
  SimKeyboard& keyboard_;
};

/// Letters on the macOS key codes of the ANSI rows, in the order of `keys`.
std::map<std::int64_t, std::u16string> layoutOf(std::u16string_view letters) {
  static constexpr std::int64_t keys[] = {12, 13, 14, 15, 17, 16, 32, 34, 31, 35,   // top row
                                          0,  1,  2,  3,  5,  4,  38, 40, 37, 41,   // home row
                                          6,  7,  8,  9,  11, 45, 46, 43, 47, 44};  // bottom row
  std::map<std::int64_t, std::u16string> layout;
  for (std::size_t i = 0; i < letters.size() && i < std::size(keys); ++i) layout[keys[i]] = std::u16string(1, letters[i]);
  return layout;
}

}  // namespace

std::map<std::int64_t, std::u16string> SimKeyboard::usLayout() { return layoutOf(u"qwertyuiopasdfghjkl;zxcvbnm,./"); }

std::map<std::int64_t, std::u16string> SimKeyboard::dvorakLayout() { return layoutOf(u"',.pyfgcrlaoeuidhtns;qjkxbmwvz"); }

std::unique_ptr<platform::EventTap> SimKeyboard::createKeyboardTap(platform::KeyTapCallback callback) {
  if (refuseKeyboardTap || unavailable) return nullptr;
  keyTap_ = std::move(callback);
  return std::make_unique<SimTap>(tapEnables, this);
}

void SimKeyboard::announceRemovable(const std::vector<std::int64_t>& keycodes) {
  removableKeys = std::set<std::int64_t>(keycodes.begin(), keycodes.end());
  if (!triggerBinding || !bindingTold_) return;
  // As a portal binds: the announced key besides Escape and Return, once per new trigger.
  for (std::int64_t keycode : keycodes) {
    using namespace platform::Key;
    if (keycode == Escape || keycode == Return || keycode == KeypadEnter || keycode == boundTrigger_) continue;
    boundTrigger_ = keycode;
    platform::TriggerBinding binding = *triggerBinding;
    binding.keycode = keycode;
    bindingTold_(binding);
    return;
  }
}

std::unique_ptr<platform::EventTap> SimKeyboard::createPointerTap(platform::PointerTapCallback callback) {
  if (refusePointerTap) return nullptr;
  pointerTap_ = std::move(callback);
  return std::make_unique<SimTap>(tapEnables);
}

std::unique_ptr<platform::KeyEventSource> SimKeyboard::createEventSource() {
  if (eventSourceFails) return nullptr;
  return std::make_unique<SimEventSource>(*this);
}

std::optional<std::u16string> SimKeyboard::translateWithCommand(std::int64_t keycode) {
  auto found = commandTranslations.find(keycode);
  if (found == commandTranslations.end()) return std::nullopt;
  return found->second;
}

bool SimKeyboard::deliverKey(const platform::TapEvent& event) {
  std::set<std::int64_t> announced = removableKeys;
  bool passed = keyTap_ ? keyTap_(event) : true;
  if (!passed && !announced.count(event.keycode)) unannouncedRemovals.push_back(event.keycode);
  return passed;
}

void SimKeyboard::deliverPointer(const platform::TapEvent& event) {
  if (pointerTap_) pointerTap_(event);
}

bool SimClipboard::setString(std::string_view text) {
  if (refusedTypes.count(plainTextType)) return false;
  contents[plainTextType] = std::string(text);
  return true;
}

bool SimClipboard::offerAsPrimary() {
  auto text = contents.find(plainTextType);
  if (text == contents.end()) return false;
  primary = text->second;
  return true;
}

bool SimClipboard::setData(std::string_view data, std::string_view type) {
  if (refusedTypes.count(type)) return false;
  contents[std::string(type)] = std::string(data);
  return true;
}

}  // namespace quorvel::sim
