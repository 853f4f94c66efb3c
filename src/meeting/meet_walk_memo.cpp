#include "meeting/meet_walk_memo.h"

#include <iterator>

namespace quorvel {
namespace {

// About a minute of passes: long enough that an unchanged part of the page
// is not walked again, short enough that what left the page is let go.
constexpr std::uint64_t UNUSED_WALKS = 200;
constexpr std::uint64_t SWEEP_EVERY = 64;

}  // namespace

const MeetWalkMemo::Entry* MeetWalkMemo::find(const Element& element, std::uint64_t stamp, int depth,
                                              bool speaking) {
  auto found = entries_.find(element);
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  if (entry.stamp != stamp || entry.depth != depth || entry.speaking != speaking) return nullptr;
  entry.usedAt = walks_;
  return &entry;
}

void MeetWalkMemo::store(const Element& element, Entry entry) {
  entry.usedAt = walks_;
  entries_.insert_or_assign(element, std::move(entry));
}

void MeetWalkMemo::walkEnded() {
  ++walks_;
  if (walks_ % SWEEP_EVERY != 0) return;
  std::erase_if(entries_, [this](const auto& item) { return walks_ - item.second.usedAt > UNUSED_WALKS; });
}

}  // namespace quorvel
