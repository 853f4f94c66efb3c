#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/standard_streams.h"

namespace quorvel::platform {

/// Cuts a byte stream into lines (LF, or CR LF) in time linear in its length.
/// A line longer than the limit is reported once as overlong as soon as the
/// limit is passed, and its bytes up to the LF are dropped, so memory stays
/// bounded by the limit whatever the stream holds.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t limit = maxInputLine) : limit_(limit) {}

  void feed(std::string_view bytes);
  /// The next complete line, if any.
  std::optional<InputLine> next();
  /// At end of input: a last line without its LF, if any.
  std::optional<InputLine> finish();

 private:
  std::size_t limit_;
  std::string buffer_;
  std::size_t start_ = 0;    // where the unread part of buffer_ begins
  std::size_t scanned_ = 0;  // bytes from start_ known to hold no LF
  bool skipping_ = false;    // dropping the rest of an overlong line
};

}  // namespace quorvel::platform
