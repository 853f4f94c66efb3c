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
  /// Counts elements a walk accounts for without entering them (what it
  /// reuses of an earlier walk); false, counting nothing, beyond the budget.
  bool skip(std::size_t count);
  /// Elements entered or skipped so far.
  std::size_t count() const { return seen_.size() + skipped_; }

 private:
  std::size_t limit_;
  std::size_t skipped_ = 0;
  std::unordered_set<platform::Element, platform::ElementHash> seen_;
};

}  // namespace quorvel
