#pragma once

#include <glib.h>

#include <thread>

#include "platform/run_loop.h"

namespace quorvel::platform::linuxdesktop {

/// The main run loop on GLib's default main context.
class GlibRunLoop : public RunLoop {
 public:
  GlibRunLoop();
  ~GlibRunLoop() override;

  double now() override;
  TimerId addRepeatingTimer(double intervalSeconds, Task task) override;
  void cancelTimer(TimerId timer) override;
  void post(Task task) override;
  void postAfter(double delaySeconds, Task task) override;
  void run() override;
  void quit() override;
  void detachThread(Task function) override;
  /// On the main thread outside any callback, the loop's sources keep being
  /// served while the caller waits; elsewhere the thread just blocks.
  void sleep(double seconds) override;
  bool isMainThread() override { return std::this_thread::get_id() == mainThread_; }
  std::unique_ptr<SerialQueue> createSerialQueue(const std::string& label) override;

 private:
  GMainLoop* loop_;
  std::thread::id mainThread_;
};

}  // namespace quorvel::platform::linuxdesktop
