#include "platform/linux/atspi/value_pool.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <type_traits>

namespace quorvel::platform::linuxdesktop {
namespace {

void combine(std::size_t& seed, std::size_t hash) { seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashOf(const std::optional<AttributeValue>& value) {
  if (!value) return 0;
  std::size_t seed = value->index() + 1;
  std::visit(
      [&seed](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        std::hash<std::string_view> text;
        std::hash<double> number;
        if constexpr (std::is_same_v<T, std::string>) {
          combine(seed, text(x));
        } else if constexpr (std::is_same_v<T, Address>) {
          combine(seed, text(x.absoluteString));
        } else if constexpr (std::is_same_v<T, bool>) {
          combine(seed, x ? 1 : 2);
        } else if constexpr (std::is_same_v<T, double>) {
          combine(seed, number(x));
        } else if constexpr (std::is_same_v<T, Point>) {
          combine(seed, number(x.x));
          combine(seed, number(x.y));
        } else if constexpr (std::is_same_v<T, Size>) {
          combine(seed, number(x.width));
          combine(seed, number(x.height));
        } else if constexpr (std::is_same_v<T, ElementList>) {
          for (const Element& element : x) combine(seed, ElementHash{}(element));
        } else if constexpr (std::is_same_v<T, TextList>) {
          for (const std::string& name : x) combine(seed, text(name));
        } else if constexpr (std::is_same_v<T, Element>) {
          combine(seed, ElementHash{}(x));
        } else if constexpr (std::is_same_v<T, TextRange>) {
          combine(seed, number(x.location));
          combine(seed, number(x.length));
        } else if constexpr (std::is_same_v<T, OtherValue>) {
          combine(seed, text(x.description));
        }
      },
      *value);
  return seed;
}

bool sameContent(const Element& a, const Element& b) {
  if (!a || !b) return !a && !b;
  return a.get() == b.get() || a.get()->sameContent(*b.get());
}

}  // namespace

bool sameValue(const std::optional<AttributeValue>& a, const std::optional<AttributeValue>& b) {
  if (!a || !b) return !a && !b;
  if (a->index() != b->index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(*b);
        if constexpr (std::is_same_v<T, Point>) {
          return x.x == y.x && x.y == y.y;
        } else if constexpr (std::is_same_v<T, Size>) {
          return x.width == y.width && x.height == y.height;
        } else if constexpr (std::is_same_v<T, OtherValue>) {
          return x.description == y.description;
        } else if constexpr (std::is_same_v<T, ElementList>) {
          return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameContent);
        } else if constexpr (std::is_same_v<T, Element>) {
          return sameContent(x, y);
        } else {
          return x == y;
        }
      },
      *a);
}

ValuePool::ValuePool() { clear(); }

ValuePool::Id ValuePool::intern(std::optional<AttributeValue> value) {
  if (!value) return none;
  // A list of elements names one element's children (or one application's
  // windows): no other gives the same, so it is kept without an index.
  const auto* list = std::get_if<ElementList>(&*value);
  bool indexed = !list || list->empty();
  std::size_t hash = indexed ? hashOf(value) : 0;
  if (indexed) {
    auto [first, last] = byHash_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      Slot& slot = slots_[it->second];
      if (sameValue(slot.value, value)) {
        ++slot.uses;
        return it->second;
      }
    }
  }
  Id id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<Id>(slots_.size());
    slots_.emplace_back();
  }
  slots_[id] = Slot{std::move(value), hash, 1, indexed};
  if (indexed) byHash_.emplace(hash, id);
  return id;
}

void ValuePool::release(Id id) {
  if (id == none || id >= slots_.size()) return;
  Slot& slot = slots_[id];
  if (slot.uses == 0 || --slot.uses > 0) return;
  auto [first, last] = slot.indexed ? byHash_.equal_range(slot.hash) : std::pair{byHash_.end(), byHash_.end()};
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      byHash_.erase(it);
      break;
    }
  }
  slot.value.reset();  // the elements it named are let go now
  free_.push_back(id);
}

void ValuePool::clear() {
  slots_.clear();
  free_.clear();
  byHash_.clear();
  slots_.emplace_back();  // `none`
}

}  // namespace quorvel::platform::linuxdesktop
