#include "platform/sim/sim_input.h"

namespace quorvel::sim {
namespace {

class SimTap : public platform::EventTap {
 public:
  explicit SimTap(int& enables) : enables_(enables) {}
  void enable() override { ++enables_; }

 private:
  int& enables_;
};

class SimEventSource : public platform::KeyEventSource {
 public:
  explicit SimEventSource(SimKeyboard& keyboard) : keyboard_(keyboard) {}
  bool postKey(std::int64_t keycode, bool down, std::uint64_t flags, std::int64_t marker) override {
    if (keyboard_.postsBeforeFailure == 0) return false;
    if (keyboard_.postsBeforeFailure > 0) --keyboard_.postsBeforeFailure;
    keyboard_.posted.push_back({keycode, down, flags, marker});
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

}  // namespace

std::unique_ptr<platform::EventTap> SimKeyboard::createKeyboardTap(platform::KeyTapCallback callback) {
  if (refuseKeyboardTap) return nullptr;
  keyTap_ = std::move(callback);
  return std::make_unique<SimTap>(tapEnables);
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
  return keyTap_ ? keyTap_(event) : true;
}

void SimKeyboard::deliverPointer(const platform::TapEvent& event) {
  if (pointerTap_) pointerTap_(event);
}

bool SimClipboard::setString(std::string_view text) {
  if (refusedTypes.count(plainTextType)) return false;
  contents[plainTextType] = std::string(text);
  return true;
}

bool SimClipboard::setData(std::string_view data, std::string_view type) {
  if (refusedTypes.count(type)) return false;
  contents[std::string(type)] = std::string(data);
  return true;
}

}  // namespace quorvel::sim
