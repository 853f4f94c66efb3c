#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/element.h"

namespace quorvel {

/// What earlier walks found below elements, for reuse while the platform's
/// stamp of an element's subtree stays the same (Accessibility::subtreeStamp):
/// a pass then costs what changed on the page, not the page's size.
/// `Finding` is what a walk records, in walk order.
template <typename Finding>
class SubtreeMemo {
 public:
  struct Entry {
    std::uint64_t stamp = 0;
    int depth = 0;
    bool inherited = false;  // what the walk brought down from above (a mark, a region)
    bool complete = true;    // the findings hold everything a repeat must do again
    std::size_t entered = 0;  // elements the walk accounted for
    std::vector<Finding> findings;
    std::uint64_t usedAt = 0;
  };

  /// The entry for the element, when it was made under the same stamp,
  /// depth and inherited state.
  const Entry* find(const platform::Element& element, std::uint64_t stamp, int depth, bool inherited) {
    auto found = entries_.find(element);
    if (found == entries_.end()) return nullptr;
    Entry& entry = found->second;
    if (entry.stamp != stamp || entry.depth != depth || entry.inherited != inherited) return nullptr;
    entry.usedAt = walks_;
    return &entry;
  }

  /// Keeps what a walk found below the element: the findings from
  /// `firstFinding` on, over `entered` elements (the element itself
  /// included). A leaf that found nothing is not kept: it costs as little to
  /// walk as to look up.
  void remember(const platform::Element& element, std::optional<std::uint64_t> stamp, int depth, bool inherited,
                bool complete, const std::vector<Finding>& findings, std::size_t firstFinding, std::size_t entered) {
    if (!stamp || (entered <= 1 && findings.size() == firstFinding)) return;
    Entry entry;
    entry.stamp = *stamp;
    entry.depth = depth;
    entry.inherited = inherited;
    entry.complete = complete;
    entry.entered = entered;
    entry.findings.assign(findings.begin() + static_cast<std::ptrdiff_t>(firstFinding), findings.end());
    entry.usedAt = walks_;
    entries_.insert_or_assign(element, std::move(entry));
  }

  /// The end of a walk: entries unused for about a minute of passes go
  /// (their elements may have left the page, and each entry holds one).
  void walkEnded() {
    ++walks_;
    if (walks_ % 64 != 0) return;
    std::erase_if(entries_, [this](const auto& item) { return walks_ - item.second.usedAt > 200; });
  }

  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<platform::Element, Entry, platform::ElementHash> entries_;
  std::uint64_t walks_ = 0;
};

}  // namespace quorvel
