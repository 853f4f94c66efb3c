#include "platform/linux/atspi/tree_mirror.h"

#include <algorithm>
#include <vector>

#include "platform/roles.h"

namespace quorvel::platform::linuxdesktop {
namespace {

// Parent links come from children lists an application handed us: a path
// upwards is followed this far at most, whatever loops it may hold.
constexpr int maxPathLength = 256;

constexpr std::uint32_t bit(Attribute attribute) { return 1u << static_cast<unsigned>(attribute); }

std::vector<Attribute> attributesIn(std::uint32_t bits) {
  std::vector<Attribute> attributes;
  for (unsigned a = 0; a < static_cast<unsigned>(reportedAttributeCount); ++a) {
    if (bits & (1u << a)) attributes.push_back(static_cast<Attribute>(a));
  }
  return attributes;
}

// Event types by prefix; the first match decides.
constexpr std::pair<std::string_view, std::uint32_t> staleByEvent[] = {
    // Children, and the runs of text between them.
    // An application's children are its windows.
    {"object:children-changed", bit(Attribute::Children) | bit(Attribute::Windows)},
    {"object:text-changed", bit(Attribute::Value) | bit(Attribute::Children)},
    // A static text's name is its text.
    {"object:property-change:accessible-name", bit(Attribute::Title) | bit(Attribute::Value)},
    {"object:property-change:accessible-description", bit(Attribute::Description)},
    {"object:property-change:accessible-role",
     bit(Attribute::Role) | bit(Attribute::Subrole) | bit(Attribute::RoleDescription) |
         bit(Attribute::Children) | bit(Attribute::Value)},
    {"object:property-change:accessible-value", bit(Attribute::Value)},
    {"object:attributes-changed", bit(Attribute::ClassList) | bit(Attribute::Identifier)},
    {"object:text-attributes-changed", bit(Attribute::Value)},
};

constexpr std::uint32_t everyPassAttributes =
    bit(Attribute::Role) | bit(Attribute::Title) | bit(Attribute::Windows) |
    bit(Attribute::Document) | bit(Attribute::Position) | bit(Attribute::Size);
// Of those, what applications report changes of: read again less often.
constexpr std::uint32_t reportedAttributes =
    bit(Attribute::Title) | bit(Attribute::Windows) | bit(Attribute::Document);

}  // namespace

std::uint32_t staleAfter(std::string_view eventType) {
  for (const auto& [prefix, stale] : staleByEvent) {
    if (eventType.substr(0, prefix.size()) == prefix) return stale;
  }
  return 0;
}

TreeMirror::TreeMirror(Settings settings, std::function<double()> clock, std::function<NodeKey(const Element&)> keyOf)
    : settings_(settings), clock_(std::move(clock)), keyOf_(std::move(keyOf)) {}

const std::optional<AttributeValue>* TreeMirror::find(NodeKey node, Attribute attribute, bool shortLived) {
  if (!isMirrored(attribute)) return nullptr;
  auto found = nodes_.find(node);
  if (found == nodes_.end()) {
    ++stats_.misses;
    return nullptr;
  }
  Node& n = found->second;
  // Windows, Document, Position, Size: what no event reports reliably.
  if (shortLived || attribute >= Attribute::Windows) markEveryPass(node, n);
  if (!(n.known & bit(attribute))) {
    ++stats_.misses;
    return nullptr;
  }
  ++stats_.hits;
  return &valueOf(node, n, attribute);
}

bool TreeMirror::everRead(NodeKey node, Attribute attribute) const {
  auto found = nodes_.find(node);
  return isMirrored(attribute) && found != nodes_.end() && found->second.has(attribute);
}

std::uint64_t TreeMirror::epoch(NodeKey node) const {
  auto found = nodes_.find(node);
  return found == nodes_.end() ? 0 : found->second.epoch;
}

void TreeMirror::store(NodeKey node, Attribute attribute, std::optional<AttributeValue> value,
                       std::uint64_t epochBefore) {
  if (!isMirrored(attribute)) return;
  if (nodes_.size() >= settings_.maxNodes && !nodes_.count(node)) clear();
  auto found = keep(node);
  // Read after every pass from the first one on, even for a node found
  // here first.
  if (attribute >= Attribute::Windows) markEveryPass(node, found->second);
  Node& kept = found->second;
  if (kept.epoch != epochBefore) return;  // changed while we read: keep nothing
  ValuePool::Id& slot = slotFor(node, kept, attribute);
  bool same = kept.has(attribute) && sameValue(values_.value(slot), value);
  if (!same) {
    ValuePool::Id id = values_.intern(std::move(value));
    values_.release(slot);
    slot = id;
  }
  kept.read |= bit(attribute);
  kept.known |= bit(attribute);
  if (NodeKey parent = kept.parent) {
    if (auto above = nodes_.find(parent); above != nodes_.end()) above->second.childReads |= bit(attribute);
  }
  if (!same) touch(node);
  const std::optional<AttributeValue>& stored = values_.value(slot);
  if (!stored) return;
  if (attribute == Attribute::Children) {
    if (const auto* list = std::get_if<ElementList>(&*stored)) {
      for (const Element& child : *list) {
        NodeKey childKey = keyOf_(child);
        if (!childKey || childKey == node) continue;
        keep(childKey)->second.parent = node;
      }
    }
  } else if ((attribute == Attribute::ClassList || attribute == Attribute::Identifier) &&
             carriesToken(*stored)) {
    watchPath(node);
  }
}

std::unordered_map<TreeMirror::NodeKey, TreeMirror::Node>::iterator TreeMirror::keep(NodeKey key) {
  auto [found, added] = nodes_.try_emplace(key);
  if (added) {
    if (onKept) onKept(key);
    enqueue(1, key, found->second);
    // A stamp of its own from the start: an element dropped and found again
    // must not show a stamp it showed before (what was found below it then
    // would be taken for what is there now).
    found->second.stamp = ++nextStamp_;
  }
  return found;
}

void TreeMirror::markEveryPass(NodeKey key, Node& node) {
  if (node.everyPass) return;
  node.everyPass = true;
  everyPassNodes_.push_back(key);
}

ValuePool::Id TreeMirror::idOf(NodeKey key, const Node& node, Attribute attribute) const {
  if (!node.has(attribute)) return ValuePool::none;
  for (std::size_t i = 0; i < node.slots; ++i) {
    if (node.slotAttributes[i] == attribute) return node.ids[i];
  }
  if (node.extra) {
    if (auto found = extra_.find(key); found != extra_.end()) {
      for (const auto& [kept, id] : found->second) {
        if (kept == attribute) return id;
      }
    }
  }
  return ValuePool::none;
}

ValuePool::Id& TreeMirror::slotFor(NodeKey key, Node& node, Attribute attribute) {
  for (std::size_t i = 0; i < node.slots; ++i) {
    if (node.slotAttributes[i] == attribute) return node.ids[i];
  }
  if (node.slots < inlineSlots) {
    node.slotAttributes[node.slots] = attribute;
    node.ids[node.slots] = ValuePool::none;
    return node.ids[node.slots++];
  }
  auto& more = extra_[key];
  node.extra = true;
  for (auto& [kept, id] : more) {
    if (kept == attribute) return id;
  }
  return more.emplace_back(attribute, ValuePool::none).second;
}

void TreeMirror::releaseValues(NodeKey key, Node& node) {
  for (std::size_t i = 0; i < node.slots; ++i) values_.release(node.ids[i]);
  node.slots = 0;
  if (node.extra) {
    if (auto found = extra_.find(key); found != extra_.end()) {
      for (const auto& [attribute, id] : found->second) values_.release(id);
      extra_.erase(found);
    }
    node.extra = false;
  }
  node.read = node.known = 0;
}

void TreeMirror::touch(NodeKey node) {
  std::uint64_t stamp = ++nextStamp_;
  for (int step = 0; node && step < maxPathLength; ++step) {
    auto found = nodes_.find(node);
    if (found == nodes_.end()) return;
    found->second.stamp = stamp;
    node = found->second.parent;
  }
}

std::optional<std::uint64_t> TreeMirror::subtreeStamp(NodeKey node) const {
  auto found = nodes_.find(node);
  if (found == nodes_.end()) return std::nullopt;
  return found->second.stamp;
}

void TreeMirror::invalidate(NodeKey node, Node& entry, std::uint32_t attributes) {
  if (!(entry.known & attributes)) return;
  entry.known &= static_cast<std::uint16_t>(~attributes);
  touch(node);
}

bool TreeMirror::isDocument(NodeKey key, const Node& node) const {
  // Class lists and ids belong to a page's elements: the browser's own
  // frame and panels above its document have none.
  const std::optional<AttributeValue>& role = valueOf(key, node, Attribute::Role);
  const std::string* name = node.has(Attribute::Role) && role ? std::get_if<std::string>(&*role) : nullptr;
  return name && *name == roles::webArea;
}

bool TreeMirror::carriesToken(const AttributeValue& value) const {
  std::string joined;
  if (const auto* names = std::get_if<TextList>(&value)) {
    for (const std::string& name : *names) {
      if (!joined.empty()) joined += ' ';
      joined += name;
    }
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    joined = *text;
  }
  for (const std::string& token : tokens_) {
    if (!token.empty() && joined.find(token) != std::string::npos) return true;
  }
  return false;
}

void TreeMirror::watchPath(NodeKey node) {
  for (int step = 0; node && step < maxPathLength; ++step) {
    auto found = nodes_.find(node);
    if (found == nodes_.end() || found->second.watched) return;  // the rest is watched already
    found->second.watched = true;
    ++watchedCount_;
    enqueue(0, node, found->second);
    if (isDocument(node, found->second)) return;
    node = found->second.parent;
  }
}

void TreeMirror::keepFresh(NodeKey node) {
  double until = clock_() + settings_.freshForSeconds;
  for (int step = 0; node && step < maxPathLength; ++step) {
    auto found = nodes_.find(node);
    if (found == nodes_.end()) return;
    freshUntil_[node] = until;
    if (!found->second.fresh) {
      found->second.fresh = true;
      freshNodes_.push_back(node);
    }
    if (isDocument(node, found->second)) return;
    node = found->second.parent;
  }
}

void TreeMirror::enqueue(int schedule, NodeKey node, Node& entry) {
  entry.turn[schedule] = ++nextTurn_;
  schedules_[schedule].queue.emplace_back(node, nextTurn_);
}

std::vector<std::pair<TreeMirror::NodeKey, std::vector<Attribute>>> TreeMirror::windowReadsDue() {
  double now = clock_();
  std::uint32_t due = everyPassAttributes;
  if (lastReported_ >= 0 && now - lastReported_ < settings_.reportedEverySeconds) {
    // Events tell of these in between; a pass reads what they made stale.
    due &= ~reportedAttributes;
  } else {
    lastReported_ = now;
  }
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> reads;
  std::erase_if(everyPassNodes_, [this, due, &reads](NodeKey key) {
    auto found = nodes_.find(key);
    if (found == nodes_.end()) return true;
    std::vector<Attribute> attributes = attributesIn(found->second.read & due);
    invalidate(key, found->second, due);
    if (!attributes.empty()) reads.emplace_back(key, std::move(attributes));
    return false;
  });
  return reads;
}

std::vector<std::pair<TreeMirror::NodeKey, std::vector<Attribute>>> TreeMirror::rereadsDue() {
  double now = clock_();
  double elapsed = lastReread_ < 0 ? 0 : std::max(0.0, now - lastReread_);
  lastReread_ = now;
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> rereads;
  runSchedule(1, elapsed, settings_.backstopPerSecond, nullptr, &rereads);
  return rereads;
}

std::vector<TreeMirror::NodeKey> TreeMirror::classListsDue() {
  double now = clock_();
  double elapsed = lastDue_ < 0 ? 0 : std::max(0.0, now - lastDue_);
  lastDue_ = now;
  std::vector<NodeKey> due;
  // What the logic watches closely, every time.
  std::erase_if(freshNodes_, [this, now, &due](NodeKey key) {
    auto found = nodes_.find(key);
    auto until = freshUntil_.find(key);
    if (found == nodes_.end() || until == freshUntil_.end() || until->second <= now) {
      if (found != nodes_.end()) found->second.fresh = false;
      if (until != freshUntil_.end()) freshUntil_.erase(until);
      return true;
    }
    due.push_back(key);
    return false;
  });
  runSchedule(0, elapsed, settings_.watchedPerSecond, &due, nullptr);
  return due;
}

void TreeMirror::runSchedule(int schedule, double elapsed, double perSecond, std::vector<NodeKey>* due,
                             std::vector<std::pair<NodeKey, std::vector<Attribute>>>* rereads) {
  Schedule& s = schedules_[schedule];
  // At most a second's worth at once: a long pause does not become a burst.
  s.allowance = std::min(std::max(perSecond, 1.0), s.allowance + elapsed * perSecond);
  while (s.allowance >= 1 && !s.queue.empty()) {
    auto [key, turn] = s.queue.front();
    s.queue.pop_front();
    auto found = nodes_.find(key);
    if (found == nodes_.end() || found->second.turn[schedule] != turn) continue;  // dropped or queued again
    Node& node = found->second;
    if (schedule == 0) {
      if (!node.watched) continue;
      if (!node.fresh) due->push_back(key);  // a fresh one is there already
    } else {
      // A window's own reads come with every pass anyway.
      std::vector<Attribute> kept = attributesIn(node.known & ~(node.everyPass ? everyPassAttributes : 0u));
      if (!kept.empty()) rereads->emplace_back(key, std::move(kept));
    }
    ++stats_.refreshes;
    s.allowance -= 1;
    enqueue(schedule, key, node);
  }
}

void TreeMirror::noteChildrenChanged(NodeKey node, Node& entry) {
  if (entry.childrenChanged || !entry.childReads || !entry.has(Attribute::Children)) return;
  if (childrenChanged_.size() >= maxChildrenChanged) return;  // the pass reads the rest itself
  entry.childrenChanged = true;
  childrenChanged_.push_back(node);
}

std::vector<std::pair<TreeMirror::NodeKey, std::vector<Attribute>>> TreeMirror::childrenChangedDue() {
  std::vector<std::pair<NodeKey, std::vector<Attribute>>> due;
  for (NodeKey key : childrenChanged_) {
    auto found = nodes_.find(key);
    if (found == nodes_.end()) continue;  // dropped meanwhile
    found->second.childrenChanged = false;
    due.emplace_back(key, attributesIn(found->second.childReads));
  }
  childrenChanged_.clear();
  return due;
}

void TreeMirror::changed(NodeKey node, std::string_view eventType) {
  std::uint32_t stale = staleAfter(eventType);
  if (!stale) return;
  auto found = nodes_.find(node);
  if (found == nodes_.end()) return;
  ++found->second.epoch;
  invalidate(node, found->second, stale);
  if (stale & bit(Attribute::Children)) noteChildrenChanged(node, found->second);
  touch(node);  // also when nothing was known yet: a read under way is now stale
  ++stats_.invalidations;
}

void TreeMirror::forget(NodeKey node) {
  // The parent's children list is read again, so that whatever takes the
  // node's place is linked to it (and its stamp follows what changes below).
  if (auto found = nodes_.find(node); found != nodes_.end()) {
    NodeKey parent = found->second.parent;
    if (auto above = nodes_.find(parent); parent && above != nodes_.end()) {
      invalidate(parent, above->second, bit(Attribute::Children) | bit(Attribute::Windows));
      noteChildrenChanged(parent, above->second);
      touch(parent);
    }
  }
  std::vector<NodeKey> pending = {node};
  while (!pending.empty()) {
    NodeKey key = pending.back();
    pending.pop_back();
    auto found = nodes_.find(key);
    if (found == nodes_.end()) continue;
    const std::optional<AttributeValue>& children = valueOf(key, found->second, Attribute::Children);
    if (found->second.has(Attribute::Children) && children) {  // out of date or not, it names what was below
      if (const auto* list = std::get_if<ElementList>(&*children)) {
        for (const Element& child : *list) {
          if (NodeKey childKey = keyOf_(child); childKey && childKey != key) pending.push_back(childKey);
        }
      }
    }
    releaseValues(key, found->second);
    freshUntil_.erase(key);
    if (found->second.watched) --watchedCount_;
    nodes_.erase(found);
    ++stats_.forgotten;
    if (onDropped) onDropped(key);
  }
}

void TreeMirror::clear() {
  auto nodes = std::move(nodes_);
  nodes_.clear();
  for (Schedule& s : schedules_) s.queue.clear();
  everyPassNodes_.clear();
  freshNodes_.clear();
  freshUntil_.clear();
  extra_.clear();
  childrenChanged_.clear();
  watchedCount_ = 0;
  stats_.forgotten += nodes.size();
  if (onDropped) {
    for (const auto& [key, node] : nodes) onDropped(key);
  }
  values_.clear();
}

}  // namespace quorvel::platform::linuxdesktop
