#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/standard_streams.h"

namespace quorvel {

/// Fields joined by TAB and ended by LF, in valid UTF-8. TAB, CR and LF inside
/// a field become spaces, so every LF ends a line and every TAB separates.
std::string formatLine(const std::vector<std::string_view>& fields);

/// The observer's one output channel: tab-separated lines on standard output,
/// each written whole and unbuffered, plus the once-only reports.
class LineOutput {
 public:
  explicit LineOutput(platform::StandardStreams& streams) : streams_(streams) {}

  void emit(std::initializer_list<std::string_view> fields);
  void emit(const std::vector<std::string_view>& fields);
  /// "ERR", tag, detail; once per distinct tag and detail.
  void emitErrOnce(std::string_view tag, std::string_view detail);
  /// "INFO", tag, detail; once per distinct tag and detail (kept apart from ERR).
  void emitInfoOnce(std::string_view tag, std::string_view detail);

  /// Called once, on the first write that fails (the host closed our output).
  void setWriteFailureHandler(std::function<void()> handler) { onWriteFailure_ = std::move(handler); }
  bool writeFailed() const { return writeFailed_; }

  std::size_t rememberedReports() const { return loggedErrors.size(); }

 private:
  void emitOnce(std::string key, std::initializer_list<std::string_view> fields);

  platform::StandardStreams& streams_;
  std::unordered_set<std::string> loggedErrors;
  std::function<void()> onWriteFailure_;
  bool writeFailed_ = false;
};

}  // namespace quorvel
