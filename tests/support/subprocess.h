#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

/// A child process with pipes on its standard input, output and error.
class Subprocess {
 public:
  struct Options {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;  // added to (or replacing in) ours
    /// Start it under an intermediate parent that can be killed on its own
    /// (this process then adopts the orphan as its subreaper).
    bool behindIntermediateParent = false;
  };

  explicit Subprocess(const Options& options);
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  void write(const std::string& bytes);
  void closeStdin();
  /// Closes our end of its standard output, as a host that goes away does.
  void closeStdout();
  /// One line of standard output without its LF, or none on timeout or EOF.
  std::optional<std::string> readLine(double timeoutSeconds);
  /// Every remaining line until EOF (or the timeout).
  std::vector<std::string> readAllLines(double timeoutSeconds);
  /// Standard error until EOF (call after the process ended).
  std::string readStderr(double timeoutSeconds);
  /// The exit status, or none if it did not end in time (signalled: 128 + n).
  std::optional<int> wait(double timeoutSeconds);
  void signal(int signalNumber);
  void killIntermediateParent();

  pid_t pid() const { return pid_; }

 private:
  bool fill(int fd, std::string& buffer, double timeoutSeconds);

  pid_t pid_ = -1;
  pid_t intermediate_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuffer_;
  bool outEof_ = false;
  std::optional<int> status_;
};

/// The lines of a file, empty when it cannot be read.
std::vector<std::string> readFileLines(const std::string& path);
/// A fresh path in the temporary folder.
std::string temporaryPath(const std::string& stem);
void writeFile(const std::string& path, const std::string& content);

}  // namespace quorvel::testing
