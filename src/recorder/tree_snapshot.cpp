#include "recorder/tree_snapshot.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel::recorder {
namespace {

using nlohmann::json;

// Deep trees are described with an explicit stack, not by recursion.
struct Pending {
  const std::string* id;
  json* into;
};

double rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

class Differ {
 public:
  Differ(const TreeSnapshot& before, TreeSnapshot& after, double at, const std::function<std::string()>& freshId)
      : before_(before), after_(after), at_(rounded(at)), freshId_(freshId) {}

  Changes run() {
    // Breadth first over what both trees hold, so that a parent's children
    // are settled before anything below them.
    std::vector<std::string> queue{after_.root};
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const std::string& id = queue[next];
      auto old = before_.nodes.find(id);
      auto now = after_.nodes.find(id);
      if (old == before_.nodes.end() || now == after_.nodes.end()) continue;
      attributes(id, old->second.attributes, now->second.attributes);
      children(id, old->second.children, now->second.children);
      now = after_.nodes.find(id);
      for (const std::string& child : now->second.children) {
        if (kept_.count(child)) queue.push_back(child);
      }
      kept_.clear();
    }
    return {std::move(steps_), std::move(renamed_)};
  }

 private:
  void attributes(const std::string& id, const json& old, const json& now) {
    json changed = json::object();
    json gone = json::array();
    for (const auto& [name, value] : now.items()) {
      auto was = old.find(name);
      if (was == old.end() || *was != value) changed[name] = value;
    }
    for (const auto& [name, value] : old.items()) {
      if (!now.contains(name)) gone.push_back(name);
    }
    if (!changed.empty()) {
      json step = {{"at", at_}, {"set", id}, {"attributes", changed}};
      if (changed.contains("AXValue")) step["notify"] = "AXValueChanged";
      steps_.push_back(std::move(step));
    }
    if (!gone.empty()) steps_.push_back({{"at", at_}, {"unset", id}, {"attributes", gone}});
  }

  void children(const std::string& parent, const std::vector<std::string>& old, std::vector<std::string>& now) {
    std::set<std::string> wanted(now.begin(), now.end());
    std::vector<std::string> current;
    for (const std::string& child : old) {
      if (wanted.count(child)) {
        current.push_back(child);
      } else {
        steps_.push_back({{"at", at_}, {"remove", child}, {"notify", "AXLiveRegionChanged"}});
      }
    }
    // Children that stayed but changed places are taken out and put back.
    std::vector<std::string> order;
    for (const std::string& child : now) {
      if (std::find(current.begin(), current.end(), child) != current.end()) order.push_back(child);
    }
    if (order != current) {
      for (const std::string& child : current) {
        steps_.push_back({{"at", at_}, {"remove", child}, {"notify", "AXLiveRegionChanged"}});
      }
      current.clear();
    }
    std::set<std::string> stayed(current.begin(), current.end());
    for (std::size_t index = 0; index < now.size(); ++index) {
      if (stayed.count(now[index])) {
        kept_.insert(now[index]);
        continue;
      }
      // What was defined before (moved here, or put back) is added anew.
      if (definedBefore(now[index])) now[index] = rename(now[index]);
      steps_.push_back({{"at", at_},
                        {"add", parent},
                        {"element", after_.describe(now[index])},
                        {"index", index},
                        {"notify", "AXLiveRegionChanged"}});
    }
  }

  /// Whether anything in the subtree of `after_` already had its id before.
  bool definedBefore(const std::string& top) const {
    std::vector<const std::string*> stack{&top};
    while (!stack.empty()) {
      const std::string* id = stack.back();
      stack.pop_back();
      if (before_.nodes.count(*id)) return true;
      auto node = after_.nodes.find(*id);
      if (node == after_.nodes.end()) continue;
      for (const std::string& child : node->second.children) stack.push_back(&child);
    }
    return false;
  }

  /// Gives the element and everything below it in `after_` new ids.
  std::string rename(const std::string& top) {
    std::string renamedTop;
    std::vector<std::pair<std::string, std::string*>> stack{{top, &renamedTop}};
    while (!stack.empty()) {
      auto [id, slot] = stack.back();
      stack.pop_back();
      auto node = after_.nodes.extract(id);
      std::string fresh = freshId_();
      renamed_[id] = fresh;
      *slot = fresh;
      if (node.empty()) continue;
      node.key() = fresh;
      auto placed = after_.nodes.insert(std::move(node)).position;
      for (std::string& child : placed->second.children) stack.emplace_back(child, &child);
    }
    return renamedTop;
  }

  const TreeSnapshot& before_;
  TreeSnapshot& after_;
  double at_;
  const std::function<std::string()>& freshId_;
  std::map<std::string, std::string> renamed_;
  std::set<std::string> kept_;
  std::vector<json> steps_;
};

}  // namespace

json TreeSnapshot::describe(const std::string& id) const {
  json root;
  std::vector<Pending> stack{{&id, &root}};
  while (!stack.empty()) {
    Pending pending = stack.back();
    stack.pop_back();
    auto found = nodes.find(*pending.id);
    json& out = *pending.into;
    out = json::object();
    out["id"] = *pending.id;
    if (found == nodes.end()) continue;
    for (const auto& [name, value] : found->second.attributes.items()) out[name] = value;
    if (found->second.children.empty()) continue;
    json& children = out["children"] = json::array();
    for (std::size_t i = 0; i < found->second.children.size(); ++i) children.push_back(nullptr);
    for (std::size_t i = 0; i < found->second.children.size(); ++i) {
      stack.push_back({&found->second.children[i], &children[i]});
    }
  }
  return root;
}

Changes changesBetween(const TreeSnapshot& before, TreeSnapshot& after, double at,
                       const std::function<std::string()>& freshId) {
  return Differ(before, after, at, freshId).run();
}

}  // namespace quorvel::recorder
