#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pid.h"

namespace quorvel::platform::linuxdesktop {

/// What the sound server says of its clients, capture streams and sources.
struct SoundClient {
  std::uint32_t index = 0;
  std::optional<Pid> pid;                 // application.process.id, when a number
  std::string binary;                     // application.process.binary
  std::string applicationId;              // application.id, set by some applications
  std::string applicationName;            // application.name
};
struct CaptureStream {
  std::optional<std::uint32_t> client;    // its client's index
  std::optional<Pid> pid;                 // the stream's own application.process.id
  std::uint32_t source = 0;
  bool corked = false;
  std::string resampleMethod;             // "peaks" for level meters
};
struct SoundSource {
  std::uint32_t index = 0;
  bool isMonitor = false;                 // the monitor of an output
  bool running = false;
};

/// One process known to the sound server, as the monitor sees a process object.
struct AudioProcess {
  Pid pid = 0;
  std::string applicationId;
  std::string applicationName;
  std::string binary;
  bool runningInput = false;  // capturing from a real input now
};

struct AudioModel {
  std::vector<AudioProcess> processes;
  std::vector<bool> inputDevices;  // per real input source: running
};

/// One process per client process (grouped by pid; pids that are not
/// positive or name no live process count as unknown, 0), capturing when one
/// of its streams records an uncorked real input that is not a level meter.
/// The process `self` is listed (so a server that answers never gives an
/// empty list) but never as capturing.
AudioModel buildAudioModel(const std::vector<SoundClient>& clients, const std::vector<CaptureStream>& streams,
                           const std::vector<SoundSource>& sources, Pid self, bool (*pidExists)(Pid));

/// The kernel's capture devices, from `root`/card*/pcm*c/sub*/status: one per
/// substream, running when its state is RUNNING.
std::vector<bool> kernelCaptureDevices(const std::string& root);

}  // namespace quorvel::platform::linuxdesktop
