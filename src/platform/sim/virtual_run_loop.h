#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/run_loop.h"

namespace quorvel::sim {

/// A run loop on a virtual clock: time moves only when a test says so, so
/// timers, delays and coalescing run deterministically and instantly.
class VirtualRunLoop : public platform::RunLoop {
 public:
  VirtualRunLoop();
  ~VirtualRunLoop() override;

  double now() override;
  TimerId addRepeatingTimer(double intervalSeconds, platform::Task task) override;
  void cancelTimer(TimerId timer) override;
  void post(platform::Task task) override;
  void postAfter(double delaySeconds, platform::Task task) override;
  /// Runs until quit(); with nothing scheduled at all, returns.
  void run() override;
  void quit() override;
  /// A real thread, joined by joinThreads() or on destruction.
  void detachThread(platform::Task function) override;
  /// On the main thread: time passes and due tasks run. Elsewhere: a real sleep.
  void sleep(double seconds) override;
  bool isMainThread() override { return std::this_thread::get_id() == mainThread_; }
  std::unique_ptr<platform::SerialQueue> createSerialQueue(const std::string& label) override;

  /// Runs everything due up to now + seconds, then sets the clock there.
  void runFor(double seconds);
  void runUntil(double time);
  /// Time passes inside the running task (a slow call), without running others.
  void spend(double seconds);
  void joinThreads();
  bool quitRequested() const { return quit_; }
  /// Clears a quit so that a test can go on running the loop.
  void resume() { quit_ = false; }

 private:
  struct Entry {
    platform::Task task;
    TimerId timer = 0;  // 0 for a one-shot task
  };
  struct Timer {
    double interval;
    platform::Task task;
  };
  void drainPosted();
  void schedule(double due, Entry entry);

  double now_ = 1000.0;
  std::uint64_t sequence_ = 0;
  std::multimap<std::pair<double, std::uint64_t>, Entry> scheduled_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  bool quit_ = false;

  std::mutex postedMutex_;
  std::vector<std::pair<double, platform::Task>> posted_;  // (delay, task) from any thread
  std::thread::id mainThread_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace quorvel::sim
