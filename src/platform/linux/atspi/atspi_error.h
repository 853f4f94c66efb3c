#pragma once

#include <glib.h>

#include <atomic>

namespace quorvel::platform::linuxdesktop {

/// Timed-out requests seen so far: a request that failed only after most of
/// the messaging timeout counts as one. Read it around a piece of work to
/// learn whether an application stopped answering meanwhile.
inline std::atomic<unsigned> requestTimeouts{0};
/// What counts as "most of the timeout", in microseconds (set with it).
inline std::atomic<gint64> timeoutThresholdMicros{800000};
/// Called on the thread of the request, right after a timed-out request is
/// noticed (so that the next request of the same piece of work can be told
/// to wait less).
inline std::atomic<void (*)()> onRequestTimeout{nullptr};

/// Counts a request made without libatspi that failed, begun at `started`
/// (g_get_monotonic_time): a timeout when it took most of the wait.
inline void noteTimedOutRequest(gint64 started) {
  if (g_get_monotonic_time() - started < timeoutThresholdMicros) return;
  ++requestTimeouts;
  if (auto hook = onRequestTimeout.load()) hook();
}

/// Collects the GError of one libatspi call and frees it; notices requests
/// that failed by timing out.
class ErrorSink {
 public:
  ErrorSink() = default;
  ErrorSink(const ErrorSink&) = delete;
  ErrorSink& operator=(const ErrorSink&) = delete;
  ~ErrorSink() { clear(); }
  GError** out() {
    clear();
    started_ = g_get_monotonic_time();
    return &error_;
  }
  bool failed() {
    noteTimeout();
    return error_ != nullptr;
  }

 private:
  void noteTimeout() {
    if (!error_ || noted_) return;
    noted_ = true;
    noteTimedOutRequest(started_);
  }
  void clear() {
    noteTimeout();
    if (error_) g_error_free(error_);
    error_ = nullptr;
    noted_ = false;
  }
  GError* error_ = nullptr;
  gint64 started_ = 0;
  bool noted_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
