#include "platform/sim/sim_paste.h"

#include "platform/keyboard.h"

namespace quorvel::sim {
namespace {

double characterCount(const std::string& utf8) {
  double count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

/// The text the chord pastes, or none when the key is not a paste chord.
std::optional<std::string> pastedText(SimWorld& world, const PostedKey& key) {
  if (!key.down) return std::nullopt;
  SimKeyboard& keyboard = world.keyboard;
  SimClipboard& clipboard = world.clipboard;
  if (key.keycode == platform::Key::Insert) {
    if (!(key.flags & platform::Modifier::Shift)) return std::nullopt;
    return clipboard.primary;
  }
  auto typed = keyboard.commandTranslations.find(key.keycode);
  bool isV = typed != keyboard.commandTranslations.end() ? typed->second == u"v" : key.keycode == platform::Key::AnsiV;
  if (!isV || !(key.flags & keyboard.pasteModifierFlag() & platform::Modifier::Held)) return std::nullopt;
  auto text = clipboard.contents.find(SimClipboard::plainTextType);
  if (text == clipboard.contents.end()) return std::nullopt;
  return text->second;
}

}  // namespace

void connectPasting(SimWorld& world) {
  world.keyboard.reactToPost = [&world](const PostedKey& key) {
    SimDesktop& desktop = world.desktop;
    std::shared_ptr<Node> application = desktop.applicationByPid(desktop.frontmostPid);
    if (!application || !application->application || !application->application->readsClipboard) return;
    std::optional<std::string> text = pastedText(world, key);
    if (!text) return;
    if (world.clipboard.reads) ++*world.clipboard.reads;
    auto focused = desktop.systemWide->attributes.find(platform::Attribute::FocusedElement);
    const NodeRef* ref = focused == desktop.systemWide->attributes.end() ? nullptr
                                                                        : std::get_if<NodeRef>(&focused->second);
    std::shared_ptr<Node> field = ref ? ref->node.lock() : nullptr;
    if (!field || field->pid != application->pid) return;
    std::string value;
    auto& attributes = field->attributes;
    if (auto found = attributes.find(platform::Attribute::Value); found != attributes.end()) {
      if (auto* held = std::get_if<platform::AttributeValue>(&found->second)) {
        if (auto* existing = std::get_if<std::string>(held)) value = *existing;
      }
    }
    value += *text;
    double count = characterCount(value);
    attributes[platform::Attribute::Value] = platform::AttributeValue(value);
    attributes[platform::Attribute::NumberOfCharacters] = platform::AttributeValue(count);
    attributes[platform::Attribute::SelectedTextRange] = platform::AttributeValue(platform::TextRange{count, 0});
  };
}

}  // namespace quorvel::sim
