#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorvel::sim {
namespace {

void markDead(Node& node) {
  node.alive = false;
  for (auto& child : node.children) markDead(*child);
}

platform::ElementList elementsOf(const std::vector<std::shared_ptr<Node>>& nodes) {
  platform::ElementList list;
  list.reserve(nodes.size());
  for (const auto& node : nodes) list.push_back(elementOf(node));
  return list;
}

SimValue storedForm(const platform::AttributeValue& value) {
  if (auto* element = std::get_if<platform::Element>(&value)) return NodeRef{nodeOf(*element)};
  if (auto* list = std::get_if<platform::ElementList>(&value)) {
    NodeRefList refs;
    for (const auto& element : *list) refs.nodes.push_back(nodeOf(element));
    return refs;
  }
  return value;
}

}  // namespace

int ReadStats::maxRepeats() const {
  int most = 0;
  for (const auto& [pair, count] : perPair) most = std::max(most, count);
  return most;
}

std::string describeValue(const platform::AttributeValue& value) {
  using nlohmann::json;
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) return json(v).dump();
        if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
        if constexpr (std::is_same_v<T, double>) return json(v).dump();
        if constexpr (std::is_same_v<T, platform::Address>) return json{{"url", v.absoluteString}}.dump();
        return "\"(other kind)\"";
      },
      value);
}

SimDesktop::SimDesktop() : systemWide(std::make_shared<Node>()) {
  systemWide->id = "system-wide";
  ids_[systemWide->id] = systemWide;
}

std::shared_ptr<Node> SimDesktop::find(std::string_view id) const {
  auto found = ids_.find(id);
  return found == ids_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<Node> SimDesktop::applicationByPid(platform::Pid pid) const {
  for (const auto& app : applications) {
    if (app->pid == pid && app->alive) return app;
  }
  return nullptr;
}

std::shared_ptr<Node> SimDesktop::applicationNode(platform::Pid pid) {
  if (auto app = applicationByPid(pid)) return app;
  auto& ghost = ghosts_[pid];
  if (!ghost) {
    ghost = std::make_shared<Node>();
    ghost->pid = pid;
    ghost->alive = false;
    ghost->application = ApplicationInfo{};
  }
  return ghost;
}

void SimDesktop::registerIds(const std::shared_ptr<Node>& node) {
  if (!node->id.empty()) ids_[node->id] = node;
  for (const auto& child : node->children) registerIds(child);
}

void SimDesktop::addChild(Node& parent, std::shared_ptr<Node> child, std::size_t index) {
  child->parent = parent.weak_from_this();
  std::function<void(Node&)> adopt = [&](Node& n) {
    n.pid = parent.pid;
    for (auto& c : n.children) adopt(*c);
  };
  adopt(*child);
  registerIds(child);
  auto position = index >= parent.children.size() ? parent.children.end()
                                                  : parent.children.begin() + static_cast<long>(index);
  parent.children.insert(position, std::move(child));
}

void SimDesktop::addApplication(std::shared_ptr<Node> application) {
  std::function<void(Node&)> adopt = [&](Node& n) {
    for (auto& c : n.children) {
      c->parent = n.weak_from_this();
      c->pid = application->pid;
      adopt(*c);
    }
  };
  adopt(*application);
  registerIds(application);
  applications.push_back(std::move(application));
}

void SimDesktop::remove(const std::shared_ptr<Node>& node) {
  auto detach = [&](std::vector<std::shared_ptr<Node>>& list) {
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
  };
  if (auto parent = node->parent.lock()) {
    detach(parent->children);
    node->parent.reset();
  } else {
    detach(applications);
  }
  if (node->isApplication() && frontmostPid == node->pid) frontmostPid = 0;
  markDead(*node);
}

std::optional<platform::AttributeValue> SimDesktop::read(const platform::Element& element,
                                                         platform::Attribute attribute) {
  ++stats.reads;
  if (readLog) readLog->emplace_back(element, attribute);
  std::shared_ptr<Node> node = nodeOf(element);
  if (stats.trackPairs && node) ++stats.perPair[{node.get(), attribute}];
  auto fail = [this]() -> std::optional<platform::AttributeValue> {
    ++stats.failedReads;
    return std::nullopt;
  };
  if (!node || !node->alive) return fail();

  auto found = node->attributes.find(attribute);
  if (found == node->attributes.end()) {
    bool structural = attribute == platform::Attribute::Children || (attribute == platform::Attribute::Windows && node->isApplication());
    if (structural) return platform::AttributeValue(elementsOf(node->children));
    return fail();
  }
  const SimValue& stored = found->second;
  if (auto* value = std::get_if<platform::AttributeValue>(&stored)) return *value;
  if (auto* ref = std::get_if<NodeRef>(&stored)) {
    auto target = ref->node.lock();
    if (!target) return fail();
    return platform::AttributeValue(elementOf(std::move(target)));
  }
  if (auto* refs = std::get_if<NodeRefList>(&stored)) {
    platform::ElementList list;
    for (const auto& weak : refs->nodes) {
      if (auto target = weak.lock()) list.push_back(elementOf(std::move(target)));
    }
    return platform::AttributeValue(std::move(list));
  }
  if (std::get<ReadFailure>(stored).timeout && spendTime) spendTime(messagingTimeout);
  return fail();
}

bool SimDesktop::write(const platform::Element& element, platform::Attribute attribute,
                       const platform::AttributeValue& value) {
  ++stats.writes;
  std::shared_ptr<Node> node = nodeOf(element);
  bool accepted = node && node->alive && !node->unwritable.count(attribute);
  if (accepted) node->attributes[attribute] = storedForm(value);
  JournalEntry entry{node ? node->pid : 0, node ? node->id : "", attribute,
                     describeValue(value), accepted};
  if (journalSink) journalSink(entry);
  journal.push_back(std::move(entry));
  return accepted;
}

std::optional<bool> SimDesktop::isSettable(const platform::Element& element, platform::Attribute attribute) {
  std::shared_ptr<Node> node = nodeOf(element);
  if (!node || !node->alive) return std::nullopt;
  if (auto found = node->settable.find(attribute); found != node->settable.end()) return found->second;
  if (node->attributes.count(attribute)) return false;
  return std::nullopt;
}

std::uint64_t SimDesktop::subscribe(Subscription subscription) {
  std::uint64_t id = nextSubscription_++;
  subscriptions_.emplace(id, std::move(subscription));
  return id;
}

void SimDesktop::unsubscribe(std::uint64_t id) { subscriptions_.erase(id); }

void SimDesktop::post(const std::shared_ptr<Node>& node, platform::Notification notification) {
  if (!node) return;
  for (const auto& [id, subscription] : subscriptions_) {
    if (subscription.pid != node->pid || !subscription.wants(notification)) continue;
    auto callback = subscription.callback;
    auto task = [callback, element = elementOf(node), notification] { callback(element, notification); };
    if (deliver) {
      deliver(task);
    } else {
      task();
    }
  }
}

}  // namespace quorvel::sim
