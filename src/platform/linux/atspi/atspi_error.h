#pragma once

#include <glib.h>

#include "platform/linux/atspi/request_budget.h"

namespace quorvel::platform::linuxdesktop {

/// Collects the GError of one libatspi call and frees it; tells the read's
/// log of a request that failed (which may have timed out).
class ErrorSink {
 public:
  /// For requests no pass bounds (the focused element, the active window).
  ErrorSink() = default;
  explicit ErrorSink(RequestLog& log) : log_(&log) {}
  ErrorSink(const ErrorSink&) = delete;
  ErrorSink& operator=(const ErrorSink&) = delete;
  ~ErrorSink() { clear(); }
  GError** out() {
    clear();
    started_ = g_get_monotonic_time();
    return &error_;
  }
  bool failed() {
    report();
    return error_ != nullptr;
  }

 private:
  void report() {
    if (!error_ || reported_) return;
    reported_ = true;
    if (log_) log_->failed(started_);
  }
  void clear() {
    report();
    if (error_) g_error_free(error_);
    error_ = nullptr;
    reported_ = false;
  }
  RequestLog* log_ = nullptr;
  GError* error_ = nullptr;
  gint64 started_ = 0;
  bool reported_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
