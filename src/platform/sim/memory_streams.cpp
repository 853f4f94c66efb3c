#include "platform/sim/memory_streams.h"

namespace quorvel::sim {

std::optional<platform::InputLine> MemoryStreams::readLine() {
  std::unique_lock lock(mutex_);
  ++waitingReaders_;
  inputReady_.wait(lock, [this] { return inputClosed_ || !input_.empty(); });
  --waitingReaders_;
  if (input_.empty()) return std::nullopt;
  std::string line = std::move(input_.front());
  input_.pop_front();
  if (line.size() > platform::maxInputLine) return platform::InputLine{{}, true};
  return platform::InputLine{std::move(line), false};
}

bool MemoryStreams::writeOut(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (outputClosed_) return false;
  out_.append(bytes);
  return true;
}

bool MemoryStreams::writeErr(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  err_.append(bytes);
  return true;
}

void MemoryStreams::feedLine(std::string line) {
  {
    std::lock_guard lock(mutex_);
    input_.push_back(std::move(line));
  }
  inputReady_.notify_all();
}

void MemoryStreams::closeInput() {
  {
    std::lock_guard lock(mutex_);
    inputClosed_ = true;
  }
  inputReady_.notify_all();
}

void MemoryStreams::closeOutput() {
  std::lock_guard lock(mutex_);
  outputClosed_ = true;
}

std::string MemoryStreams::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string MemoryStreams::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

std::vector<std::string> MemoryStreams::outLines() const {
  std::string text = out();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool MemoryStreams::readerWaiting() const {
  std::lock_guard lock(mutex_);
  return waitingReaders_ > 0 && input_.empty();
}

void MemoryStreams::clearOut() {
  std::lock_guard lock(mutex_);
  out_.clear();
}

}  // namespace quorvel::sim
