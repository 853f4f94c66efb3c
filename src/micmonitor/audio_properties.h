#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_objects.h"
#include "platform/process.h"
#include "platform/workspace.h"

namespace quorvel {

/// Packs a code such as "prs#": each character's low 8 bits shifted in, the
/// first character ending up most significant.
std::uint32_t fourCharCode(std::string_view text);

/// Codes the monitor reads.
struct AudioCodes {
  std::uint32_t globalScope = fourCharCode("glob");
  std::uint32_t inputScope = fourCharCode("inpt");
  std::uint32_t processObjectListSelector = fourCharCode("prs#");
  std::uint32_t processPidSelector = fourCharCode("ppid");
  std::uint32_t processBundleIdSelector = fourCharCode("pbid");
  std::uint32_t processIsRunningInputSelector = fourCharCode("piri");
  std::uint32_t deviceListSelector = fourCharCode("dev#");
  std::uint32_t streamConfigurationSelector = fourCharCode("slay");
  std::uint32_t deviceIsRunningSomewhereSelector = fourCharCode("gone");
  std::uint32_t audioElementMain = 0;
};

/// Typed reads of audio object properties; every failure gives an empty or
/// absent result.
class AudioProperties {
 public:
  AudioProperties(platform::AudioObjects& audio, platform::Workspace& workspace, platform::Process& process)
      : audio_(audio), workspace_(workspace), process_(process) {}

  /// The property's bytes at the size its size query reports; absent on a
  /// failed query or a size of 0.
  std::optional<std::vector<std::uint8_t>> audioObjectData(platform::AudioObjectId object, std::uint32_t selector,
                                                           std::optional<std::uint32_t> scope = std::nullopt);
  std::vector<platform::AudioObjectId> audioObjectIDs(platform::AudioObjectId object, std::uint32_t selector);
  std::optional<std::uint32_t> audioObjectUInt32(platform::AudioObjectId object, std::uint32_t selector);
  std::optional<std::string> audioObjectString(platform::AudioObjectId object, std::uint32_t selector);
  bool deviceHasInput(platform::AudioObjectId device);
  /// The application's bundle path, else the executable's path, else empty.
  std::string executablePath(platform::Pid pid);

  const AudioCodes codes;

 private:
  platform::AudioObjects& audio_;
  platform::Workspace& workspace_;
  platform::Process& process_;
};

}  // namespace quorvel
