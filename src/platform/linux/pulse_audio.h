#pragma once

#include <pulse/pulseaudio.h>

#include <optional>
#include <string>

#include "platform/audio_objects.h"
#include "platform/linux/audio_model.h"
#include "platform/workspace.h"

namespace quorvel::platform::linuxdesktop {

/// The clients, capture streams and sources of the sound server (PulseAudio,
/// or PipeWire through its PulseAudio server), over one connection kept open
/// and made again after a failure; never starts a server.
class PulseConnection {
 public:
  struct Snapshot {
    std::vector<SoundClient> clients;
    std::vector<CaptureStream> streams;
    std::vector<SoundSource> sources;
  };
  PulseConnection();
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  /// No value when no server answers.
  std::optional<Snapshot> snapshot();

 private:
  bool connect();
  void disconnect();
  bool iterateUntil(const bool& done, int timeoutMs);

  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
};

/// The audio object model of the monitor, answered from the sound server: one
/// process object per client process, the real input sources as devices; with
/// no server, the kernel's capture devices.
class PulseAudioObjects : public AudioObjects {
 public:
  /// `asoundRoot`: where the kernel's sound status lives (/proc/asound).
  explicit PulseAudioObjects(std::string asoundRoot) : asoundRoot_(std::move(asoundRoot)) {}

  std::optional<std::uint32_t> propertyDataSize(AudioObjectId object, const AudioPropertyAddress& address) override;
  std::optional<std::vector<std::uint8_t>> propertyData(AudioObjectId object, const AudioPropertyAddress& address,
                                                        std::uint32_t size) override;
  std::optional<std::string> stringPropertyData(AudioObjectId object, const AudioPropertyAddress& address) override;

  /// The process the sound server knows by this pid, as a running application
  /// (its name, and its executable as its location).
  std::optional<RunningApplication> applicationWithPid(Pid pid);

 private:
  std::optional<std::vector<std::uint8_t>> value(AudioObjectId object, const AudioPropertyAddress& address);
  void refresh();

  std::string asoundRoot_;
  PulseConnection connection_;
  AudioModel model_;
  bool fresh_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
