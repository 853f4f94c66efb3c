#include "platform/line_splitter.h"

namespace quorvel::platform {

void LineSplitter::feed(std::string_view bytes) {
  if (skipping_) {
    std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) return;
    skipping_ = false;
    bytes.remove_prefix(newline + 1);
  }
  // Drop what was already handed out before growing the buffer.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<InputLine> LineSplitter::next() {
  std::size_t newline = buffer_.find('\n', start_ + scanned_);
  if (newline == std::string::npos) {
    scanned_ = buffer_.size() - start_;
    if (scanned_ <= limit_) return std::nullopt;
    buffer_.clear();
    start_ = scanned_ = 0;
    skipping_ = true;
    return InputLine{{}, true};
  }
  std::size_t length = newline - start_;
  if (length > 0 && buffer_[newline - 1] == '\r') --length;
  InputLine line;
  if (length > limit_) {
    line.overlong = true;
  } else {
    line.text.assign(buffer_, start_, length);
  }
  start_ = newline + 1;
  scanned_ = 0;
  return line;
}

std::optional<InputLine> LineSplitter::finish() {
  if (skipping_ || start_ >= buffer_.size()) return std::nullopt;
  InputLine line;
  line.text.assign(buffer_, start_, std::string::npos);
  buffer_.clear();
  start_ = scanned_ = 0;
  return line;
}

}  // namespace quorvel::platform
