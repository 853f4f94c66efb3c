#pragma once

#include <optional>
#include <string>

#include "platform/audio_objects.h"
#include "platform/linux/audio_model.h"
#include "platform/linux/sound_server_connection.h"
#include "platform/workspace.h"

namespace quorvel::platform::linuxdesktop {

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
  SoundServerConnection connection_;
  AudioModel model_;
  bool fresh_ = false;
};

}  // namespace quorvel::platform::linuxdesktop
