#include "recorder/tree_reader.h"

#include <cmath>
#include <set>
#include <type_traits>
#include <vector>

#include "common/tunables.h"

namespace quorvel::recorder {
namespace {

using nlohmann::json;

// What the observer reads of a window, and of the elements in it.
using platform::Attribute;
constexpr Attribute windowAttributes[] = {Attribute::Role,     Attribute::Subrole, Attribute::Title,
                                          Attribute::Position, Attribute::Size,    Attribute::Document};
constexpr Attribute elementAttributes[] = {Attribute::Role,        Attribute::Subrole,   Attribute::RoleDescription,
                                           Attribute::Title,       Attribute::Description, Attribute::Value,
                                           Attribute::ClassList,   Attribute::Identifier,  Attribute::Url};

json finite(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

}  // namespace

std::optional<json> describeValue(const platform::AttributeValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<json> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, platform::TextList>) {
          return json(v);
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(v)) return std::nullopt;
          return json(v);
        } else if constexpr (std::is_same_v<T, platform::Address>) {
          return json{{"url", v.absoluteString}};
        } else if constexpr (std::is_same_v<T, platform::Point>) {
          return json{{"point", {finite(v.x), finite(v.y)}}};
        } else if constexpr (std::is_same_v<T, platform::Size>) {
          return json{{"size", {finite(v.width), finite(v.height)}}};
        } else if constexpr (std::is_same_v<T, platform::TextRange>) {
          return json{{"range", {finite(v.location), finite(v.length)}}};
        } else if constexpr (std::is_same_v<T, platform::OtherValue>) {
          return json{{"other", v.description}};
        } else {
          return std::nullopt;  // elements: only children are recorded
        }
      },
      value);
}

std::string TreeReader::idOf(const platform::Element& element) {
  auto [found, added] = ids_.try_emplace(element);
  if (added) {
    found->second = freshId();
    elements_.emplace(found->second, element);
  }
  return found->second;
}

json TreeReader::attributesOf(const platform::Element& element, bool window) {
  json attributes = json::object();
  auto record = [&](Attribute attribute) {
    if (auto value = accessibility_.copyAttributeValue(element, attribute)) {
      if (auto described = describeValue(*value)) attributes[std::string(platform::nameOf(attribute))] = std::move(*described);
    }
  };
  if (window) {
    for (Attribute attribute : windowAttributes) record(attribute);
  } else {
    for (Attribute attribute : elementAttributes) record(attribute);
  }
  return attributes;
}

std::optional<TreeSnapshot> TreeReader::read(const platform::Element& window) {
  TreeSnapshot snapshot;
  snapshot.root = idOf(window);
  struct Visit {
    platform::Element element;
    std::string id;
    int depth;
  };
  std::vector<Visit> stack{{window, snapshot.root, 0}};
  std::vector<platform::Element> visited;
  while (!stack.empty()) {
    Visit visit = std::move(stack.back());
    stack.pop_back();
    visited.push_back(visit.element);
    NodeRecord& node = snapshot.nodes[visit.id];
    node.attributes = attributesOf(visit.element, visit.depth == 0);
    if (visit.depth == 0 && !node.attributes.contains(platform::nameOf(Attribute::Role))) return std::nullopt;
    if (visited.size() >= tunables::MAX_WALK_ELEMENTS || visit.depth >= tunables::DUMP_MAX_DEPTH) continue;
    auto children = accessibility_.copyAttributeValue(visit.element, Attribute::Children);
    const auto* list = children ? std::get_if<platform::ElementList>(&*children) : nullptr;
    if (!list) continue;
    std::vector<Visit> below;
    for (const platform::Element& child : *list) {
      std::string id = idOf(child);
      // An element met twice (a loop, or one listed by two parents) is
      // described where it was met first.
      if (snapshot.nodes.count(id)) continue;
      snapshot.nodes[id];
      node.children.push_back(id);
      below.push_back({child, id, visit.depth + 1});
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back(std::move(*it));
  }
  // Class changes raise no event: every class list is read again for the
  // next reading.
  accessibility_.keepFresh(visited);
  return snapshot;
}

void TreeReader::settle(const TreeSnapshot& before, const TreeSnapshot& after,
                        const std::map<std::string, std::string>& renamed) {
  for (const auto& [old, fresh] : renamed) {
    auto element = elements_.find(old);
    if (element == elements_.end()) continue;
    ids_[element->second] = fresh;
    elements_.emplace(fresh, element->second);
    elements_.erase(element);
  }
  for (const auto& [id, node] : before.nodes) {
    if (after.nodes.count(id) || renamed.count(id)) continue;
    auto element = elements_.find(id);
    if (element == elements_.end()) continue;
    ids_.erase(element->second);
    elements_.erase(element);
  }
}

}  // namespace quorvel::recorder
