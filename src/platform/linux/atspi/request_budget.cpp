#include "platform/linux/atspi/request_budget.h"

namespace quorvel::platform::linuxdesktop {

RequestBudget::RequestBudget(std::function<gint64()> now, std::function<void(gint)> applyWait)
    : now_(std::move(now)), applyWait_(std::move(applyWait)) {}

void RequestBudget::setWait(gint milliseconds) {
  waitMs_ = milliseconds;
  applyWait_(waitMs_);
}

void RequestBudget::passStarted() {
  shortenAfterTimeouts_ = true;
  unresponsive_.clear();
  applyWait_(waitMs_);
}

bool RequestBudget::failedAt(gint64 started) {
  if (now_() - started < thresholdMicros()) return false;
  // The next request of the same read already waits less.
  if (shortenAfterTimeouts_) applyWait_(shortWaitMs);
  return true;
}

RequestBudget::Outcome RequestBudget::ask(const std::string& busName, const std::function<bool()>& requestsTimedOut) {
  if (!answering(busName)) return Outcome::NotAsked;
  gint64 started = now_();
  bool timedOut = requestsTimedOut();
  if (!timedOut && now_() - started >= thresholdMicros()) {
    timedOut = true;
    if (shortenAfterTimeouts_) applyWait_(shortWaitMs);
  }
  if (!timedOut) return Outcome::Answered;
  // A frozen or overloaded application: waiting on it again in this pass
  // would only keep the observer deaf for longer.
  unresponsive_.insert(busName);
  return Outcome::TimedOut;
}

}  // namespace quorvel::platform::linuxdesktop
