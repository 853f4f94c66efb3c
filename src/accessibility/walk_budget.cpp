#include "accessibility/walk_budget.h"

namespace quorvel {

WalkBudget::WalkBudget(std::size_t limit) : limit_(limit) {}

bool WalkBudget::enter(const platform::Element& element) {
  if (seen_.size() >= limit_) return false;
  return seen_.insert(element).second;
}

}  // namespace quorvel
