#pragma once

#include <string>
#include <vector>

#include "accessibility/element_access.h"

namespace quorvel {

/// Appends the non-empty texts of the static-text elements of the subtree, in
/// tree order, down to maxDepth.
void collectTexts(const ElementAccess& access, const Element& element, int depth, int maxDepth,
                  std::vector<std::string>& texts);

/// The texts joined with single spaces.
std::string joinWithSpaces(const std::vector<std::string>& texts, std::size_t first = 0);

}  // namespace quorvel
