#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform::linuxdesktop {

/// Answers written into readers' pipes without ever blocking the helper: what
/// a pipe takes now is written at once, the rest when it has room. A reader
/// that stops reading holds no more than 16 answers open, and none for longer
/// than 10 s. Main thread (GLib's default context).
class PipeWriters {
 public:
  PipeWriters();
  ~PipeWriters();

  /// Writes `bytes` into `fd` and closes it; `done` (if any) learns whether
  /// all of it went. Takes `fd` in every case.
  void write(int fd, std::string bytes, std::function<void(bool whole)> done = {});

 private:
  struct Writer;
  void finish(Writer* writer, bool whole);

  std::vector<std::unique_ptr<Writer>> writers_;
};

}  // namespace quorvel::platform::linuxdesktop
