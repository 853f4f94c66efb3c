#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/attribute_value.h"

namespace quorvel::platform::linuxdesktop {

/// One copy of each distinct value read, shared by every element that gave
/// it: a page's thousands of elements repeat a handful of roles, class lists
/// and ids, and every leaf has the same empty children list (a list of
/// elements that is not empty is nobody else's, and is kept as it is).
/// Values are counted; the last release frees one. A failed read is a value
/// too (none).
class ValuePool {
 public:
  using Id = std::uint32_t;
  static constexpr Id none = 0;  // the failed read, always there

  ValuePool();

  /// The value's id, counted once more.
  Id intern(std::optional<AttributeValue> value);
  /// Counts the value once less; the last release frees it.
  void release(Id id);
  /// Stays where it is until released.
  const std::optional<AttributeValue>& value(Id id) const { return slots_[id].value; }

  /// Distinct values held, the failed read included.
  std::size_t size() const { return slots_.size() - free_.size(); }
  void clear();

 private:
  struct Slot {
    std::optional<AttributeValue> value;
    std::size_t hash = 0;
    std::uint32_t uses = 0;
    bool indexed = false;  // found again by its hash
  };
  // A deque: a slot does not move when others are added.
  std::deque<Slot> slots_;
  std::vector<Id> free_;
  std::unordered_multimap<std::size_t, Id> byHash_;
};

/// Equal for values the logic cannot tell apart (elements by what they
/// denote and carry).
bool sameValue(const std::optional<AttributeValue>& a, const std::optional<AttributeValue>& b);

}  // namespace quorvel::platform::linuxdesktop
