#pragma once

#include <glib.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace quorvel::platform::linuxdesktop {

/// How long the requests of the passes may wait on the applications they
/// ask. A request that fails only after most of the wait timed out: the
/// application it asked is not asked again in this pass, and the rest of the
/// pass waits briefly on everyone (an answering application replies in a
/// millisecond or two), so that one frozen application costs a pass one wait.
/// Pure: the clock and the setting of the library's wait are handed in.
class RequestBudget {
 public:
  /// `now` in microseconds (monotonic); `applyWait` sets how long each
  /// request waits from now on (libatspi's setting, in milliseconds).
  RequestBudget(std::function<gint64()> now, std::function<void(gint)> applyWait);

  /// The messaging timeout: how long a request may wait at most.
  void setWait(gint milliseconds);
  /// A pass begins: every application may be asked again, with the whole
  /// wait; a timeout from now on shortens the rest of the pass's waits.
  void passStarted();

  /// A request begun at `started` failed: whether it timed out (took most of
  /// the wait). A timeout in a pass shortens the pass's other waits.
  bool failedAt(gint64 started);

  enum class Outcome { Answered, TimedOut, NotAsked };
  /// Runs the requests of one read of the application on `busName`, which
  /// tell whether one of them timed out: NotAsked when the application kept
  /// this pass waiting before, TimedOut when it does now (a wait that no
  /// request reported, as when libatspi asks questions of its own, counts the
  /// same); not asked again in this pass either way.
  Outcome ask(const std::string& busName, const std::function<bool()>& requestsTimedOut);
  bool answering(std::string_view busName) const { return !unresponsive_.contains(std::string(busName)); }
  void markUnresponsive(const std::string& busName) { unresponsive_.insert(busName); }

  static constexpr gint shortWaitMs = 50;

 private:
  gint64 thresholdMicros() const { return gint64(waitMs_) * 800; }

  std::function<gint64()> now_;
  std::function<void(gint)> applyWait_;
  gint waitMs_ = 1000;
  bool shortenAfterTimeouts_ = false;  // from the first pass on
  std::set<std::string> unresponsive_;  // bus names that timed out in this pass
};

/// What the requests of one read report to: whether one of them timed out.
/// Without a budget (requests no pass bounds), nothing is counted.
class RequestLog {
 public:
  RequestLog() = default;
  explicit RequestLog(RequestBudget& budget) : budget_(&budget) {}
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  /// A request begun at `started` (g_get_monotonic_time) failed.
  void failed(gint64 started) {
    if (budget_ && budget_->failedAt(started)) timedOut_ = true;
  }
  bool timedOut() const { return timedOut_; }

 private:
  RequestBudget* budget_ = nullptr;
  bool timedOut_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
