#pragma once

#include <functional>
#include <string_view>

#include "accessibility/element_access.h"
#include "accessibility/walk_budget.h"

namespace quorvel {

using ElementTest = std::function<bool(const Element&, int depth)>;

/// Pre-order depth-first search, first match wins, never below maxDepth
/// (the start element has the depth the caller gives). Each search is one
/// walk: every element entered once, MAX_WALK_ELEMENTS at most.
class TreeSearch {
 public:
  TreeSearch(const ElementAccess& access, int maxDepth) : access_(access), maxDepth_(maxDepth) {}

  Element findFirst(const Element& element, int depth, const ElementTest& test) const;
  /// The first element whose Identifier equals the identifier; absent at
  /// once for an empty identifier.
  Element findByIdentifier(const Element& element, int depth, std::string_view identifier) const;
  /// Whether some element's joined class list contains the class name.
  bool subtreeHasClass(const Element& element, int depth, std::string_view className) const;
  bool subtreeHasIdentifier(const Element& element, int depth, std::string_view identifier) const;

 private:
  Element findFirst(const Element& element, int depth, const ElementTest& test, WalkBudget& walk) const;

  const ElementAccess& access_;
  int maxDepth_;
};

}  // namespace quorvel
