#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/run_loop.h"

namespace quorvel {

/// The last resort of an ending: when the orderly end has not run within
/// `seconds` of being asked for (the main thread is held inside a library by
/// a peer that misbehaves), `expired` runs on a thread of its own. Met
/// (`met`) when the orderly end runs, which wakes that thread at once.
class EndingDeadline {
 public:
  void arm(platform::RunLoop& loop, double seconds, std::function<void()> expired);
  void met();

 private:
  // Shared with the waiting thread, which may outlive its owner.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false;
    bool met = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quorvel
