#pragma once

#include "micmonitor/audio_properties.h"
#include "common/line_output.h"
#include "platform/platform.h"

namespace quorvel {

/// `mic`: every MIC_POLL_INTERVAL, one MIC line per process capturing from a
/// microphone, then END; until the parent changes.
class MicMonitor {
 public:
  MicMonitor(platform::Platform& platform, LineOutput& output, platform::Pid parentPid)
      : platform_(platform),
        output_(output),
        parentPid_(parentPid),
        properties_(platform.audio, platform.workspace, platform.process) {}

  /// Runs until the parent is gone; ends the process with status 0.
  int runMicMonitor();
  /// One poll: its MIC lines and END.
  void poll();
  /// Whether some device with input buffers is running.
  bool anyInputDeviceRunning();

 private:
  void reportProcess(platform::AudioObjectId object);

  platform::Platform& platform_;
  LineOutput& output_;
  platform::Pid parentPid_;
  AudioProperties properties_;
  bool fallbackAnnounced_ = false;
};

}  // namespace quorvel
