#pragma once

#include <string>

#include "platform/line_splitter.h"
#include "platform/standard_streams.h"

namespace quorvel::platform::linuxdesktop {

/// Standard input, output and error on file descriptors 0, 1 and 2.
class FdStreams : public StandardStreams {
 public:
  std::optional<InputLine> readLine() override;
  bool writeOut(std::string_view bytes) override;
  bool writeErr(std::string_view bytes) override;

 private:
  LineSplitter lines_;
  bool atEnd_ = false;
};

/// Writes every byte to the descriptor, retrying short writes; false on error.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quorvel::platform::linuxdesktop
