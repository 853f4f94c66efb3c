#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/line_output.h"

namespace quorvel {

/// Writes each (speaker, text) pair once while it is among the most recent
/// pairs seen; canonically equivalent spellings are the same pair.
class CaptionMemory {
 public:
  CaptionMemory(LineOutput& output, std::size_t capacity) : output_(output), SEEN_CAP(capacity) {}

  /// True when the pair was written now (not seen among the recent ones).
  bool emitCaptionOnce(std::string_view speaker, std::string_view text);
  std::size_t size() const { return seenOrder.size(); }

 private:
  LineOutput& output_;
  std::size_t SEEN_CAP;
  std::unordered_set<std::string> seenCaptions;
  std::deque<std::string> seenOrder;
};

}  // namespace quorvel
