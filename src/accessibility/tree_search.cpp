#include "accessibility/tree_search.h"

#include "common/tunables.h"
#include "text/unicode_text.h"

namespace quorvel {

Element TreeSearch::findFirst(const Element& element, int depth, const ElementTest& test) const {
  WalkBudget walk(tunables::MAX_WALK_ELEMENTS);
  return findFirst(element, depth, test, walk);
}

Element TreeSearch::findFirst(const Element& element, int depth, const ElementTest& test,
                              WalkBudget& walk) const {
  if (depth > maxDepth_ || !walk.enter(element)) return {};
  if (test(element, depth)) return element;
  for (const Element& child : access_.axChildren(element)) {
    if (Element found = findFirst(child, depth + 1, test, walk)) return found;
  }
  return {};
}

Element TreeSearch::findByIdentifier(const Element& element, int depth,
                                     std::string_view identifier) const {
  if (identifier.empty()) return {};
  return findFirst(element, depth, [&](const Element& candidate, int) {
    return text::sameText(access_.axStr(candidate, Attribute::Identifier), identifier);
  });
}

bool TreeSearch::subtreeHasClass(const Element& element, int depth, std::string_view className) const {
  return static_cast<bool>(findFirst(element, depth, [&](const Element& candidate, int) {
    return text::containsEntry(access_.axClassList(candidate), className);
  }));
}

bool TreeSearch::subtreeHasIdentifier(const Element& element, int depth,
                                      std::string_view identifier) const {
  if (identifier.empty()) return false;
  return static_cast<bool>(findByIdentifier(element, depth, identifier));
}

}  // namespace quorvel
