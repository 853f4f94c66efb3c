#include "accessibility/walk_budget.h"

#include <algorithm>

namespace quorvel {

WalkBudget::WalkBudget(std::size_t limit) : limit_(limit) {
  seen_.reserve(std::min<std::size_t>(limit, 1024));
}

bool WalkBudget::enter(const platform::Element& element) {
  if (count() >= limit_) return false;
  return seen_.insert(element).second;
}

bool WalkBudget::skip(std::size_t count) {
  if (this->count() + count > limit_) return false;
  skipped_ += count;
  return true;
}

}  // namespace quorvel
