#pragma once

#include <cstddef>
#include <unordered_set>

#include "platform/element.h"

namespace quorvel {

/// The memory of one walk of another application's tree. An element met a
/// second time (a cycle, or a child shared by two parents) is not walked
/// again, and a walk enters at most `limit` elements, so no tree an
/// application hands over can make a walk exponential or endless.
class WalkBudget {
 public:
  explicit WalkBudget(std::size_t limit);

  /// True when the walk may enter the element: first met, budget left.
  bool enter(const platform::Element& element);

 private:
  std::size_t limit_;
  std::unordered_set<platform::Element, platform::ElementHash> seen_;
};

}  // namespace quorvel
