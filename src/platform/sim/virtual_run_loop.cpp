#include "platform/sim/virtual_run_loop.h"

#include <chrono>
#include <limits>

namespace quorvel::sim {
namespace {

/// Runs each task at once on the caller's thread, one at a time.
class InlineSerialQueue : public platform::SerialQueue {
 public:
  void async(platform::Task task) override {
    std::lock_guard lock(mutex_);
    task();
  }
  void sync(platform::Task task) override { async(std::move(task)); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace

VirtualRunLoop::VirtualRunLoop() : mainThread_(std::this_thread::get_id()) {}

VirtualRunLoop::~VirtualRunLoop() { joinThreads(); }

double VirtualRunLoop::now() { return now_; }

void VirtualRunLoop::schedule(double due, Entry entry) {
  scheduled_.emplace(std::make_pair(due, sequence_++), std::move(entry));
}

platform::RunLoop::TimerId VirtualRunLoop::addRepeatingTimer(double intervalSeconds, platform::Task task) {
  TimerId id = nextTimer_++;
  timers_[id] = {intervalSeconds, std::move(task)};
  schedule(now_ + intervalSeconds, {nullptr, id});
  return id;
}

void VirtualRunLoop::cancelTimer(TimerId timer) { timers_.erase(timer); }

void VirtualRunLoop::post(platform::Task task) { postAfter(0, std::move(task)); }

void VirtualRunLoop::postAfter(double delaySeconds, platform::Task task) {
  std::lock_guard lock(postedMutex_);
  posted_.emplace_back(delaySeconds, std::move(task));
}

void VirtualRunLoop::drainPosted() {
  std::vector<std::pair<double, platform::Task>> posted;
  {
    std::lock_guard lock(postedMutex_);
    posted.swap(posted_);
  }
  for (auto& [delay, task] : posted) schedule(now_ + delay, {std::move(task), 0});
}

void VirtualRunLoop::runUntil(double time) {
  while (!quit_) {
    drainPosted();
    if (scheduled_.empty() || scheduled_.begin()->first.first > time) break;
    auto first = scheduled_.begin();
    double due = first->first.first;
    Entry entry = std::move(first->second);
    scheduled_.erase(first);
    if (due > now_) now_ = due;
    if (entry.timer == 0) {
      entry.task();
      continue;
    }
    auto timer = timers_.find(entry.timer);
    if (timer == timers_.end()) continue;
    double firedAt = now_;
    // Copied: the task may cancel its own timer.
    platform::Task task = timer->second.task;
    double interval = timer->second.interval;
    task();
    // The next tick counts from when this one ran: a late tick is not caught up.
    if (timers_.count(entry.timer)) schedule(firedAt + interval, {nullptr, entry.timer});
  }
  if (!quit_ && time > now_) now_ = time;
}

void VirtualRunLoop::runFor(double seconds) { runUntil(now_ + seconds); }

void VirtualRunLoop::run() {
  while (!quit_) {
    drainPosted();
    if (scheduled_.empty()) return;
    runUntil(scheduled_.begin()->first.first);
  }
}

void VirtualRunLoop::quit() { quit_ = true; }

void VirtualRunLoop::spend(double seconds) { now_ += seconds; }

void VirtualRunLoop::detachThread(platform::Task function) {
  std::lock_guard lock(threadsMutex_);
  threads_.emplace_back(std::move(function));
}

void VirtualRunLoop::joinThreads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads) thread.join();
}

void VirtualRunLoop::sleep(double seconds) {
  if (std::this_thread::get_id() == mainThread_) {
    runUntil(now_ + seconds);
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

std::unique_ptr<platform::SerialQueue> VirtualRunLoop::createSerialQueue(const std::string&) {
  return std::make_unique<InlineSerialQueue>();
}

}  // namespace quorvel::sim
