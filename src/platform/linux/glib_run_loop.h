#pragma once

#include <glib.h>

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
  void sleep(double seconds) override;
  std::unique_ptr<SerialQueue> createSerialQueue(const std::string& label) override;

 private:
  GMainLoop* loop_;
};

}  // namespace quorvel::platform::linuxdesktop
