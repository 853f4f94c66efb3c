#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/line_output.h"
#include "common/vocabulary.h"
#include "meeting/meeting_readers.h"
#include "observer/change_observer.h"
#include "observer/ending_deadline.h"
#include "platform/platform.h"

namespace quorvel {

/// The run arguments of the meeting observer.
struct ObserverSettings {
  MeetingIdentity identity;  // targetTitle, fallbackToken
  std::string mode;
  bool isTeams = false;
  platform::Pid parentPid = 0;
};

/// Counters of the scan pass that decide when the meeting is over.
struct ScanCounters {
  std::int64_t missCount = 0;
  std::int64_t meetLockOnMisses = 0;
  bool everFoundMeetWindow = false;
  bool fallbackSeen = false;
  bool trackingTeams = false;
};

/// All state of one observer run, owned in one place and touched only on the
/// main thread. Members are built in the order the run initialises them.
class ObserverSession : public MeetingReaders {
 public:
  ObserverSession(platform::Platform& platform, const Vocabulary& vocabulary,
                  ObserverSettings settings, LineOutput& output);

  /// Puts other applications' settings back and ends the process (status 0);
  /// with `gone`, writes GONE first.
  void endObserver(bool gone);
  void cleanupAndExit() { endObserver(false); }
  bool ended() const { return ended_; }

  /// Asks for the orderly end; callable from any thread. No pass starts after
  /// this; a pass that is running finishes, then the end runs on the main queue.
  void requestEnd();
  bool endRequested() const { return endRequested_.load(); }

  const ObserverSettings settings;
  ScanCounters counters;
  ChangeObserver changes;
  /// True while a scan pass runs: passes never nest, whatever a platform's
  /// slow read does with the run loop meanwhile.
  bool passRunning = false;

 private:
  bool ended_ = false;
  std::atomic<bool> endRequested_{false};
  EndingDeadline endingDeadline_;
};

}  // namespace quorvel
