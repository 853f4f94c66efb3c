#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/element.h"

namespace quorvel {

using platform::Element;

/// Something the Meet walk found, in walk order.
struct MeetFinding {
  enum class Kind { MicButton, Block, Label };
  Kind kind;
  Element element;
  std::string name;     // a label's name: its first text
  std::string key;      // the name's key
  bool fits = false;    // the name has at most MAX_NAME_LENGTH characters
  bool marked = false;  // the label is inside a speaking mark

  static MeetFinding of(Kind kind, const Element& element) { return {kind, element, {}, {}, false, false}; }
};

/// What earlier walks found below elements, for reuse while the platform's
/// stamp of an element's subtree stays the same: a pass then costs what
/// changed on the page, not the page's size.
class MeetWalkMemo {
 public:
  struct Entry {
    std::uint64_t stamp = 0;
    int depth = 0;
    bool speaking = false;     // the mark inherited from above
    bool micComplete = false;  // every microphone button below is among the findings
    std::size_t entered = 0;   // elements the walk accounted for
    std::vector<MeetFinding> findings;
    std::uint64_t usedAt = 0;
  };

  /// The entry for the element, when it was made under the same stamp,
  /// depth and inherited mark.
  const Entry* find(const Element& element, std::uint64_t stamp, int depth, bool speaking);
  void store(const Element& element, Entry entry);
  /// The end of a walk: entries unused for a while go (their elements may
  /// be gone, and each holds its element).
  void walkEnded();
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<Element, Entry, platform::ElementHash> entries_;
  std::uint64_t walks_ = 0;
};

}  // namespace quorvel
