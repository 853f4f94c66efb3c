#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/attribute.h"
#include "platform/attribute_value.h"
#include "platform/pid.h"

namespace quorvel::sim {

struct Node;

/// An element-valued attribute; weak so that trees may point anywhere
/// without keeping each other alive.
struct NodeRef {
  std::weak_ptr<Node> node;
};
struct NodeRefList {
  std::vector<std::weak_ptr<Node>> nodes;
};
/// A read that fails; a timed-out one also costs the messaging timeout.
struct ReadFailure {
  bool timeout = false;
};

/// A stored attribute: a plain value (never element-valued), element
/// references, or a scripted failure.
using SimValue = std::variant<platform::AttributeValue, NodeRef, NodeRefList, ReadFailure>;

/// Application-level facts the workspace reports.
struct ApplicationInfo {
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> bundlePath;
  bool refusesActivation = false;
  double activationDelay = 0;  // seconds until an accepted activation takes effect
  bool observerFails = false;
  /// Pastes at the paste chord: reads the clipboard and its focused element takes the text in.
  bool readsClipboard = false;
};

/// One element of the in-memory desktop: an application, a window or any
/// descendant. An application's children are its windows.
struct Node : std::enable_shared_from_this<Node> {
  std::string id;  // the scenario's name for it; may be empty
  platform::Pid pid = 0;
  bool alive = true;
  std::weak_ptr<Node> parent;
  std::map<platform::Attribute, SimValue> attributes;
  std::vector<std::shared_ptr<Node>> children;
  std::map<platform::Attribute, bool> settable;
  std::set<platform::Attribute> unwritable;
  std::optional<ApplicationInfo> application;  // set on applications only

  bool isApplication() const { return application.has_value(); }
};

/// Element handle of the in-memory desktop.
class SimElement : public platform::ElementObject {
 public:
  explicit SimElement(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  bool sameElement(const platform::ElementObject& other) const override {
    auto* sim = dynamic_cast<const SimElement*>(&other);
    return sim && sim->node_ == node_;
  }
  std::size_t identityHash() const override { return std::hash<const Node*>()(node_.get()); }
  const std::shared_ptr<Node>& node() const { return node_; }

 private:
  std::shared_ptr<Node> node_;
};

inline platform::Element elementOf(std::shared_ptr<Node> node) {
  if (!node) return {};
  return platform::Element(std::make_shared<SimElement>(std::move(node)));
}

inline std::shared_ptr<Node> nodeOf(const platform::Element& element) {
  auto* sim = dynamic_cast<const SimElement*>(element.get());
  return sim ? sim->node() : nullptr;
}

}  // namespace quorvel::sim
