#pragma once

#include <string>

#include "platform/standard_streams.h"

namespace quorvel::platform::linuxdesktop {

/// Standard input, output and error on file descriptors 0, 1 and 2.
class FdStreams : public StandardStreams {
 public:
  std::optional<std::string> readLine() override;
  bool writeOut(std::string_view bytes) override;
  bool writeErr(std::string_view bytes) override;

 private:
  std::string pending_;
  bool atEnd_ = false;
};

/// Writes every byte to the descriptor, retrying short writes; false on error.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quorvel::platform::linuxdesktop
