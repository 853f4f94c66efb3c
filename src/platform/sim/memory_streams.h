#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/standard_streams.h"

namespace quorvel::sim {

/// Standard streams in memory: input fed by the test, output captured.
class MemoryStreams : public platform::StandardStreams {
 public:
  std::optional<platform::InputLine> readLine() override;
  bool writeOut(std::string_view bytes) override;
  bool writeErr(std::string_view bytes) override;

  void feedLine(std::string line);
  void closeInput();
  /// Later writes to standard output fail, as when the host closed the pipe.
  void closeOutput();

  std::string out() const;
  std::string err() const;
  /// Output lines without their LF.
  std::vector<std::string> outLines() const;
  void clearOut();
  /// A reader is blocked waiting for input: every line fed so far was read
  /// and handled.
  bool readerWaiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable inputReady_;
  std::deque<std::string> input_;
  bool inputClosed_ = false;
  bool outputClosed_ = false;
  int waitingReaders_ = 0;
  std::string out_;
  std::string err_;
};

}  // namespace quorvel::sim
