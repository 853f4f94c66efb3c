#include "observer/ending_deadline.h"

#include <chrono>

namespace quorvel {

void EndingDeadline::arm(platform::RunLoop& loop, double seconds, std::function<void()> expired) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->armed || state_->met) return;
    state_->armed = true;
  }
  loop.detachThread([state = state_, seconds, expired = std::move(expired)] {
    std::unique_lock lock(state->mutex);
    if (state->wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return state->met; })) return;
    lock.unlock();
    expired();
  });
}

void EndingDeadline::met() {
  {
    std::lock_guard lock(state_->mutex);
    state_->met = true;
  }
  state_->wake.notify_all();
}

}  // namespace quorvel
