#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/audio_model.h"

namespace quorvel::platform::linuxdesktop {

/// The clients, capture streams and sources of the sound server (PulseAudio,
/// or PipeWire through its PulseAudio server), over one connection kept open
/// and made again after a failure; never starts a server. Every wait on the
/// server is bounded. In a build without libpulse, no server ever answers.
class SoundServerConnection {
 public:
  struct Snapshot {
    std::vector<SoundClient> clients;
    std::vector<CaptureStream> streams;
    std::vector<SoundSource> sources;
  };
  SoundServerConnection();
  ~SoundServerConnection();
  SoundServerConnection(const SoundServerConnection&) = delete;
  SoundServerConnection& operator=(const SoundServerConnection&) = delete;

  /// No value when no server answers.
  std::optional<Snapshot> snapshot();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::platform::linuxdesktop
