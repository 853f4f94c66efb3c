#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace quorvel::testing {

/// Runs the binary on a desktop description and reads its journal.
class ObserverRun {
 public:
  using Clock = std::chrono::steady_clock;

  /// The binary with `args` on the desktop `description` (JSON text).
  explicit ObserverRun(const std::string& description,
                       std::vector<std::string> args = {"Meet - abc-defg-hij", "abc-defg-hij", "live"},
                       std::map<std::string, std::string> env = {}, bool behindIntermediateParent = false);
  ~ObserverRun();

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
  /// Reads lines (kept in `seen`) until one equals `line`; false on timeout.
  bool waitFor(const std::string& line, double timeout = 5);
  /// The last value written per (pid, attribute), from the journal.
  std::map<std::pair<int, std::string>, std::string> finalWrites() const;
  /// The journal's lines: attribute writes and posted keys.
  std::vector<std::string> journal() const;
  /// Every application named got "AXManualAccessibility" false and its prior
  /// "AXEnhancedUserInterface" back.
  void expectRestored(const std::map<int, bool>& prior) const;

  std::unique_ptr<Subprocess> process;
  std::vector<std::string> seen;

 private:
  std::string scenario_;
  std::string journal_;
  Clock::time_point started_;
};


/// A file's whole text.
std::string readFile(const std::string& path);

}  // namespace quorvel::testing
