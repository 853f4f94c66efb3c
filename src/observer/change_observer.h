#pragma once

#include <functional>
#include <memory>

#include "meeting/observed_application.h"
#include "common/line_output.h"
#include "platform/accessibility.h"
#include "platform/run_loop.h"

namespace quorvel {

/// Turns the meeting application's change notifications into extra scan
/// passes, 0.1 s later, a burst of notifications giving one pass.
class ChangeObserver {
 public:
  ChangeObserver(platform::Accessibility& accessibility, platform::RunLoop& runLoop,
                 LineOutput& output, const ObservedApplication& observed)
      : accessibility_(accessibility), runLoop_(runLoop), output_(output), observed_(observed) {}

  /// The pass that a scheduled scan runs.
  void setScan(std::function<void()> scan) { scan_ = std::move(scan); }

  /// Attaches the one observer of the run to the observed application.
  void ensureObserver();
  /// Queues one pass 0.1 s from now unless one is already queued.
  void scheduleScan();

  bool attached() const { return observer != nullptr; }

 private:
  platform::Accessibility& accessibility_;
  platform::RunLoop& runLoop_;
  LineOutput& output_;
  const ObservedApplication& observed_;
  std::function<void()> scan_;
  std::unique_ptr<platform::NotificationObserver> observer;
  bool scanScheduled = false;
};

}  // namespace quorvel
