#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

/// The longest input line taken, in bytes without its terminator (1 MiB).
inline constexpr std::size_t maxInputLine = 1u << 20;

/// One line of standard input.
struct InputLine {
  std::string text;  // without its terminator
  /// Longer than maxInputLine: `text` is empty and the rest of the line,
  /// up to its LF, is skipped.
  bool overlong = false;
};

/// Standard input, output and error of the process.
class StandardStreams {
 public:
  virtual ~StandardStreams() = default;
  /// One line without its terminator (LF, or CR LF); no value at end of input
  /// or on a read error. Blocks.
  virtual std::optional<InputLine> readLine() = 0;
  /// Writes all bytes at once, unbuffered; false when the write failed (for
  /// example the reader has gone).
  virtual bool writeOut(std::string_view bytes) = 0;
  virtual bool writeErr(std::string_view bytes) = 0;
};

}  // namespace quorvel::platform
