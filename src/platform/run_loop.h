#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel::platform {

using Task = std::function<void()>;

/// Tasks run one at a time in submission order, off the main thread.
class SerialQueue {
 public:
  virtual ~SerialQueue() = default;
  virtual void async(Task task) = 0;
  /// Returns after the task, and every task submitted before it, has run.
  virtual void sync(Task task) = 0;
};

/// The main run loop with its timers and main queue, plus threads and sleeps.
/// Everything posted to the loop runs on the main thread.
class RunLoop {
 public:
  using TimerId = std::uint64_t;

  virtual ~RunLoop() = default;
  /// Monotonic time in seconds.
  virtual double now() = 0;
  /// A repeating timer. A tick that is late runs once; missed ticks are not
  /// caught up.
  virtual TimerId addRepeatingTimer(double intervalSeconds, Task task) = 0;
  virtual void cancelTimer(TimerId timer) = 0;
  /// Queues a task on the main queue; callable from any thread.
  virtual void post(Task task) = 0;
  /// Queues a task to run no earlier than the delay; callable from any thread.
  virtual void postAfter(double delaySeconds, Task task) = 0;
  /// Serves timers, notifications and the main queue until quit().
  virtual void run() = 0;
  virtual void quit() = 0;
  /// Runs the function on a new thread the process does not wait for.
  virtual void detachThread(Task function) = 0;
  /// Blocks the calling thread.
  virtual void sleep(double seconds) = 0;
  /// Whether the caller runs on the loop's own (main) thread.
  virtual bool isMainThread() = 0;
  virtual std::unique_ptr<SerialQueue> createSerialQueue(const std::string& label) = 0;
};

/// Runs the task on the main thread and returns its result: at once when
/// already there, else through the main queue, waiting.
template <typename Result>
Result runOnMain(RunLoop& loop, const std::function<Result()>& task);

}  // namespace quorvel::platform

#include <condition_variable>
#include <mutex>
#include <optional>

template <typename Result>
Result quorvel::platform::runOnMain(RunLoop& loop, const std::function<Result()>& task) {
  if (loop.isMainThread()) return task();
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result> result;
  loop.post([&] {
    Result value = task();
    std::lock_guard lock(mutex);
    result = std::move(value);
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return result.has_value(); });
  return std::move(*result);
}
