#include "platform/linux/fd_streams.h"

#include <cerrno>
#include <unistd.h>

namespace quorvel::platform::linuxdesktop {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<InputLine> FdStreams::readLine() {
  while (true) {
    if (auto line = lines_.next()) return line;
    if (atEnd_) return lines_.finish();  // a last line without its line feed
    char buffer[65536];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      atEnd_ = true;  // a read error counts as end of input
      continue;
    }
    lines_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

bool FdStreams::writeOut(std::string_view bytes) { return writeAll(STDOUT_FILENO, bytes); }

bool FdStreams::writeErr(std::string_view bytes) { return writeAll(STDERR_FILENO, bytes); }

}  // namespace quorvel::platform::linuxdesktop
