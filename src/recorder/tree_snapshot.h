#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvel::recorder {

/// One element as read at one moment: its attributes in the desktop
/// description's value notation, and its children by id.
struct NodeRecord {
  nlohmann::json attributes = nlohmann::json::object();
  std::vector<std::string> children;
};

/// A window's tree at one moment, by element id.
struct TreeSnapshot {
  std::string root;
  std::map<std::string, NodeRecord> nodes;

  /// The element and everything below it in the description's element
  /// notation (`id`, attributes, `children`).
  nlohmann::json describe(const std::string& id) const;
};

struct Changes {
  std::vector<nlohmann::json> steps;
  /// Elements given new ids (old id -> new id): a description defines an id
  /// once, so children that changed places are removed and added anew.
  std::map<std::string, std::string> renamed;
};

/// The timeline steps that turn `before` into `after` at time `at`: "set" and
/// "unset" for attributes, "remove" and "add" for children, each with the
/// notification an application would post for it. Both trees share the root.
/// `after` is changed where children moved (see Changes::renamed).
Changes changesBetween(const TreeSnapshot& before, TreeSnapshot& after, double at,
                       const std::function<std::string()>& freshId);

}  // namespace quorvel::recorder
