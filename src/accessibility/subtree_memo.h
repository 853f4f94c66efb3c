#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/element.h"

namespace quorvel {

/// What earlier walks found below elements, for reuse while the platform's
/// stamp of an element's subtree stays the same (Accessibility::subtreeStamp):
/// a pass then costs what changed on the page, not the page's size.
/// `Finding` is what a walk records, in walk order.
///
/// A finding is kept once, by the nearest element kept that found it; the
/// elements above hold what their children kept, not copies (a name label
/// thirty levels down is otherwise copied thirty times).
template <typename Finding>
class SubtreeMemo {
 public:
  /// What a walk found below one element, in walk order: its own findings,
  /// with what children kept in their places.
  struct Findings {
    std::vector<Finding> own;
    /// What a child kept, replayed before `own[position]`.
    std::vector<std::pair<std::uint32_t, std::shared_ptr<const Findings>>> below;

    template <typename Each>
    void forEach(Each&& each) const {
      std::size_t next = 0;
      for (const auto& [position, child] : below) {
        for (; next < position; ++next) each(own[next]);
        child->forEach(each);
      }
      for (; next < own.size(); ++next) each(own[next]);
    }
  };

  struct Entry {
    std::uint64_t stamp = 0;
    std::uint32_t entered = 0;  // elements the walk accounted for
    std::uint32_t usedAt = 0;
    int depth = 0;
    bool inherited = false;  // what the walk brought down from above (a mark, a region)
    bool complete = true;    // the findings hold everything a repeat must do again
    std::shared_ptr<const Findings> findings;  // null when nothing was found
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

  /// Appends what the entry found to the walk's findings, in walk order,
  /// calling `each` on each first.
  template <typename Each>
  void replay(const Entry& entry, std::vector<Finding>& findings, Each&& each) {
    if (!entry.findings) return;
    std::size_t begin = findings.size();
    entry.findings->forEach([&](const Finding& found) {
      each(found);
      findings.push_back(found);
    });
    spans_.push_back({begin, findings.size(), entry.findings});
  }

  /// Keeps what a walk found below the element: the findings from
  /// `firstFinding` on, over `entered` elements (the element itself
  /// included). A leaf that found nothing is not kept: it costs as little to
  /// walk as to look up.
  void remember(const platform::Element& element, std::optional<std::uint64_t> stamp, int depth, bool inherited,
                bool complete, const std::vector<Finding>& findings, std::size_t firstFinding, std::size_t entered) {
    if (!stamp || (entered <= 1 && findings.size() == firstFinding)) return;  // its children's stay for the parent
    Entry entry;
    entry.stamp = *stamp;
    entry.depth = depth;
    entry.inherited = inherited;
    entry.complete = complete;
    entry.entered = static_cast<std::uint32_t>(std::min<std::size_t>(entered, std::numeric_limits<std::uint32_t>::max()));
    entry.usedAt = walks_;
    entry.findings = collect(findings, firstFinding);
    if (entry.findings) spans_.push_back({firstFinding, findings.size(), entry.findings});
    entries_.insert_or_assign(element, std::move(entry));
  }

  /// The end of a walk: entries unused for about a minute of passes go
  /// (their elements may have left the page, and each entry holds one).
  void walkEnded() {
    spans_.clear();
    ++walks_;
    if (walks_ % 64 != 0) return;
    std::erase_if(entries_, [this](const auto& item) { return walks_ - item.second.usedAt > 200; });
  }

  std::size_t size() const { return entries_.size(); }

 private:
  /// Where in this walk's findings an element's kept findings stand.
  struct Span {
    std::size_t begin, end;
    std::shared_ptr<const Findings> findings;
  };

  /// The findings from `first` on, with the spans children kept (the last
  /// ones on the stack, from `first` on) taken in as they are.
  std::shared_ptr<const Findings> collect(const std::vector<Finding>& findings, std::size_t first) {
    std::size_t claimed = spans_.size();
    while (claimed > 0 && spans_[claimed - 1].begin >= first) --claimed;
    if (first == findings.size()) {
      spans_.resize(claimed);
      return nullptr;
    }
    std::shared_ptr<const Findings> made;
    if (spans_.size() == claimed + 1 && spans_.back().begin == first && spans_.back().end == findings.size()) {
      made = spans_.back().findings;  // all of it a child's: shared as it is
    } else {
      auto own = std::make_shared<Findings>();
      std::size_t next = first;
      for (std::size_t i = claimed; i < spans_.size(); ++i) {
        for (; next < spans_[i].begin; ++next) own->own.push_back(findings[next]);
        own->below.emplace_back(static_cast<std::uint32_t>(own->own.size()), spans_[i].findings);
        next = spans_[i].end;
      }
      for (; next < findings.size(); ++next) own->own.push_back(findings[next]);
      made = std::move(own);
    }
    spans_.resize(claimed);
    return made;
  }

  std::unordered_map<platform::Element, Entry, platform::ElementHash> entries_;
  std::vector<Span> spans_;  // kept in this walk and not yet taken in by a parent
  std::uint32_t walks_ = 0;
};

}  // namespace quorvel
