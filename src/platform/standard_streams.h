#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

/// Standard input, output and error of the process.
class StandardStreams {
 public:
  virtual ~StandardStreams() = default;
  /// One line without its terminator (LF, or CR LF); no value at end of input
  /// or on a read error. Blocks.
  virtual std::optional<std::string> readLine() = 0;
  /// Writes all bytes at once, unbuffered; false when the write failed (for
  /// example the reader has gone).
  virtual bool writeOut(std::string_view bytes) = 0;
  virtual bool writeErr(std::string_view bytes) = 0;
};

}  // namespace quorvel::platform
