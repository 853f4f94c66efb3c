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

std::optional<std::string> FdStreams::readLine() {
  while (true) {
    std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (atEnd_) {
      if (pending_.empty()) return std::nullopt;
      std::string last;
      last.swap(pending_);  // a last line without its line feed
      return last;
    }
    char buffer[4096];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      atEnd_ = true;  // a read error counts as end of input
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool FdStreams::writeOut(std::string_view bytes) { return writeAll(STDOUT_FILENO, bytes); }

bool FdStreams::writeErr(std::string_view bytes) { return writeAll(STDERR_FILENO, bytes); }

}  // namespace quorvel::platform::linuxdesktop
