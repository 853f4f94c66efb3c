#include "platform/linux/glib_run_loop.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorvel::platform::linuxdesktop {
namespace {

guint milliseconds(double seconds) {
  return seconds <= 0 ? 0 : static_cast<guint>(std::lround(seconds * 1000.0));
}

gboolean runRepeating(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_CONTINUE;
}

gboolean runOnce(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<Task*>(data); }

/// Tasks run one at a time, in order, on a thread of their own.
class ThreadSerialQueue : public SerialQueue {
 public:
  ThreadSerialQueue() : worker_([this] { work(); }) {}
  ~ThreadSerialQueue() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }

  void async(Task task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  void sync(Task task) override {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
      task();
      std::lock_guard lock(doneMutex);
      done = true;
      doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
  }

 private:
  void work() {
    while (true) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace

GlibRunLoop::GlibRunLoop() : loop_(g_main_loop_new(nullptr, FALSE)), mainThread_(std::this_thread::get_id()) {}

GlibRunLoop::~GlibRunLoop() { g_main_loop_unref(loop_); }

double GlibRunLoop::now() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

RunLoop::TimerId GlibRunLoop::addRepeatingTimer(double intervalSeconds, Task task) {
  // GLib computes the next expiry from the dispatch time, so a late tick runs
  // once and missed ticks are not caught up.
  return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds(intervalSeconds), runRepeating,
                            new Task(std::move(task)), deleteTask);
}

void GlibRunLoop::cancelTimer(TimerId timer) { g_source_remove(static_cast<guint>(timer)); }

void GlibRunLoop::post(Task task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new Task(std::move(task)), deleteTask);
}

void GlibRunLoop::postAfter(double delaySeconds, Task task) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds(delaySeconds), runOnce,
                     new Task(std::move(task)), deleteTask);
}

void GlibRunLoop::run() { g_main_loop_run(loop_); }

void GlibRunLoop::quit() { g_main_loop_quit(loop_); }

void GlibRunLoop::detachThread(Task function) { std::thread(std::move(function)).detach(); }

void GlibRunLoop::sleep(double seconds) {
  if (seconds <= 0) return;
  bool nested = g_main_depth() > 0;  // inside a callback: serving the loop would re-enter it
  if (nested || std::this_thread::get_id() != mainThread_) {
    g_usleep(static_cast<gulong>(seconds * 1e6));
    return;
  }
  bool done = false;
  g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds(seconds),
                     [](gpointer flag) -> gboolean {
                       *static_cast<bool*>(flag) = true;
                       return G_SOURCE_REMOVE;
                     },
                     &done, nullptr);
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

std::unique_ptr<SerialQueue> GlibRunLoop::createSerialQueue(const std::string&) {
  return std::make_unique<ThreadSerialQueue>();
}

}  // namespace quorvel::platform::linuxdesktop
