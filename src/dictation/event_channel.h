#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/platform.h"

namespace quorvel::Scribe {

/// The helper's output: JSON event lines on standard output, written by one
/// serial queue in the order `send` was called; "scribe: " diagnostics on
/// standard error.
class EventChannel {
 public:
  explicit EventChannel(platform::Platform& platform)
      : platform_(platform), output_(platform.runLoop.createSerialQueue("dev.quorvel.scribe.output")) {}

  /// One event line: the fields with "event" set to the name. Callable from
  /// any thread; an event that cannot be serialised is dropped.
  void send(std::string_view event, nlohmann::json fields = nlohmann::json::object());
  /// "scribe: " + message on standard error, at once.
  void log(std::string_view message);
  /// Writes every queued event, then ends the process with status 0.
  void exitCleanly();
  bool exiting() const { return exiting_; }

 private:
  platform::Platform& platform_;
  std::unique_ptr<platform::SerialQueue> output_;
  std::atomic<bool> exiting_{false};
};

}  // namespace quorvel::Scribe
