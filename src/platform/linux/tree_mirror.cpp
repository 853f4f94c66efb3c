#include "platform/linux/tree_mirror.h"

#include <algorithm>
#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

constexpr std::uint32_t bit(MirroredAttribute attribute) { return 1u << static_cast<unsigned>(attribute); }

constexpr std::pair<std::string_view, MirroredAttribute> attributeNames[] = {
    {"AXRole", MirroredAttribute::Role},
    {"AXSubrole", MirroredAttribute::Subrole},
    {"AXRoleDescription", MirroredAttribute::RoleDescription},
    {"AXTitle", MirroredAttribute::Title},
    {"AXDescription", MirroredAttribute::Description},
    {"AXValue", MirroredAttribute::Value},
    {"AXDOMClassList", MirroredAttribute::ClassList},
    {"AXDOMIdentifier", MirroredAttribute::Identifier},
    {"AXChildren", MirroredAttribute::Children},
    {"AXWindows", MirroredAttribute::Windows},
    {"AXDocument", MirroredAttribute::Document},
    {"AXPosition", MirroredAttribute::Position},
    {"AXSize", MirroredAttribute::Size},
};

// Event types by prefix; the first match decides.
constexpr std::pair<std::string_view, std::uint32_t> staleByEvent[] = {
    // Children, and the runs of text between them.
    {"object:children-changed", bit(MirroredAttribute::Children)},
    {"object:text-changed", bit(MirroredAttribute::Value) | bit(MirroredAttribute::Children)},
    // A static text's name is its text.
    {"object:property-change:accessible-name", bit(MirroredAttribute::Title) | bit(MirroredAttribute::Value)},
    {"object:property-change:accessible-description", bit(MirroredAttribute::Description)},
    {"object:property-change:accessible-role",
     bit(MirroredAttribute::Role) | bit(MirroredAttribute::Subrole) | bit(MirroredAttribute::RoleDescription) |
         bit(MirroredAttribute::Children) | bit(MirroredAttribute::Value)},
    {"object:property-change:accessible-value", bit(MirroredAttribute::Value)},
    {"object:attributes-changed", bit(MirroredAttribute::ClassList) | bit(MirroredAttribute::Identifier)},
    {"object:text-attributes-changed", bit(MirroredAttribute::Value)},
};

}  // namespace

std::optional<MirroredAttribute> mirroredAttribute(std::string_view name) {
  for (const auto& [known, attribute] : attributeNames) {
    if (known == name) return attribute;
  }
  return std::nullopt;
}

std::uint32_t staleAfter(std::string_view eventType) {
  for (const auto& [prefix, stale] : staleByEvent) {
    if (eventType.substr(0, prefix.size()) == prefix) return stale;
  }
  return 0;
}

TreeMirror::TreeMirror(Settings settings, std::function<double()> clock, std::function<NodeKey(const Element&)> keyOf)
    : settings_(settings), clock_(std::move(clock)), keyOf_(std::move(keyOf)) {
  budget_ = settings_.refreshBurst;
  budgetAt_ = clock_();
}

bool TreeMirror::mayRefresh() {
  double now = clock_();
  budget_ = std::min(settings_.refreshBurst, budget_ + (now - budgetAt_) * settings_.refreshesPerSecond);
  budgetAt_ = now;
  if (budget_ < 1) return false;
  budget_ -= 1;
  return true;
}

const std::optional<AttributeValue>* TreeMirror::find(NodeKey node, MirroredAttribute attribute, bool shortLived) {
  auto found = nodes_.find(node);
  if (found == nodes_.end()) {
    ++stats_.misses;
    return nullptr;
  }
  Entry& entry = found->second.entries[static_cast<std::size_t>(attribute)];
  if (!entry.known) {
    ++stats_.misses;
    return nullptr;
  }
  double age = clock_() - entry.readAt;
  bool everyPass = shortLived || attribute >= MirroredAttribute::Windows;
  bool nearToken = everyPass ||
                   ((attribute == MirroredAttribute::ClassList || attribute == MirroredAttribute::Identifier) &&
                    found->second.hotUntil > clock_());
  if ((nearToken && age > settings_.hotMaxAgeSeconds) || (age > settings_.maxAgeSeconds && mayRefresh())) {
    ++stats_.refreshes;
    return nullptr;
  }
  ++stats_.hits;
  return &entry.value;
}

std::uint64_t TreeMirror::epoch(NodeKey node) const {
  auto found = nodes_.find(node);
  return found == nodes_.end() ? 0 : found->second.epoch;
}

void TreeMirror::store(NodeKey node, MirroredAttribute attribute, std::optional<AttributeValue> value,
                       std::uint64_t epochBefore) {
  if (nodes_.size() >= settings_.maxNodes && !nodes_.count(node)) clear();
  auto [found, added] = nodes_.try_emplace(node);
  if (added && onKept) onKept(node);
  if (found->second.epoch != epochBefore) return;  // changed while we read: keep nothing
  Entry& entry = found->second.entries[static_cast<std::size_t>(attribute)];
  entry.value = std::move(value);
  entry.readAt = clock_();
  entry.known = true;
  if (!entry.value) return;
  if (attribute == MirroredAttribute::Children) {
    if (const auto* list = std::get_if<ElementList>(&*entry.value)) {
      for (const Element& child : *list) {
        NodeKey childKey = keyOf_(child);
        if (!childKey || childKey == node) continue;
        auto [childNode, childAdded] = nodes_.try_emplace(childKey);
        if (childAdded && onKept) onKept(childKey);
        childNode->second.parent = node;
      }
    }
  } else if ((attribute == MirroredAttribute::ClassList || attribute == MirroredAttribute::Identifier) &&
             carriesToken(*entry.value)) {
    markHot(node);
  }
}

bool TreeMirror::carriesToken(const AttributeValue& value) const {
  for (const std::string& token : tokens_) {
    if (token.empty()) continue;
    if (const auto* names = std::get_if<TextList>(&value)) {
      for (const std::string& name : *names) {
        if (name == token) return true;
      }
    } else if (const auto* id = std::get_if<std::string>(&value); id && *id == token) {
      return true;
    }
  }
  return false;
}

void TreeMirror::markHot(NodeKey node) {
  double until = clock_() + settings_.hotForSeconds;
  for (int level = 0; node && level <= settings_.hotLevels; ++level) {
    auto found = nodes_.find(node);
    if (found == nodes_.end()) return;
    found->second.hotUntil = until;
    node = found->second.parent;
  }
}

void TreeMirror::changed(NodeKey node, std::string_view eventType) {
  std::uint32_t stale = staleAfter(eventType);
  if (!stale) return;
  auto found = nodes_.find(node);
  if (found == nodes_.end()) return;
  ++found->second.epoch;
  for (std::size_t i = 0; i < attributeCount; ++i) {
    if (stale & (1u << i)) found->second.entries[i].known = false;
  }
  ++stats_.invalidations;
}

void TreeMirror::forget(NodeKey node) {
  std::vector<NodeKey> pending = {node};
  while (!pending.empty()) {
    NodeKey key = pending.back();
    pending.pop_back();
    auto found = nodes_.find(key);
    if (found == nodes_.end()) continue;
    const Entry& children = found->second.entries[static_cast<std::size_t>(MirroredAttribute::Children)];
    if (children.value) {  // out of date or not, it names what was below
      if (const auto* list = std::get_if<ElementList>(&*children.value)) {
        for (const Element& child : *list) {
          if (NodeKey childKey = keyOf_(child); childKey && childKey != key) pending.push_back(childKey);
        }
      }
    }
    nodes_.erase(found);
    ++stats_.forgotten;
    if (onDropped) onDropped(key);
  }
}

void TreeMirror::clear() {
  auto nodes = std::move(nodes_);
  nodes_.clear();
  stats_.forgotten += nodes.size();
  if (onDropped) {
    for (const auto& [key, node] : nodes) onDropped(key);
  }
}

}  // namespace quorvel::platform::linuxdesktop
