#include "micmonitor/audio_properties.h"

#include <cstring>
#include <unicode/utf8.h>

namespace quorvel {

std::uint32_t fourCharCode(std::string_view text) {
  std::uint32_t code = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 scalar;
    U8_NEXT(bytes, i, length, scalar);
    if (scalar < 0) scalar = 0xFFFD;
    code = (code << 8) | (static_cast<std::uint32_t>(scalar) & 0xFF);
  }
  return code;
}

std::optional<std::vector<std::uint8_t>> AudioProperties::audioObjectData(platform::AudioObjectId object,
                                                                          std::uint32_t selector,
                                                                          std::optional<std::uint32_t> scope) {
  platform::AudioPropertyAddress address{selector, scope.value_or(codes.globalScope), codes.audioElementMain};
  auto size = audio_.propertyDataSize(object, address);
  if (!size || *size == 0) return std::nullopt;
  auto data = audio_.propertyData(object, address, *size);
  if (!data) return std::nullopt;
  data->resize(*size);  // the size the query reported, whatever the data call wrote back
  return data;
}

std::vector<platform::AudioObjectId> AudioProperties::audioObjectIDs(platform::AudioObjectId object,
                                                                     std::uint32_t selector) {
  std::vector<platform::AudioObjectId> ids;
  auto data = audioObjectData(object, selector);
  if (!data) return ids;
  for (std::size_t at = 0; at + 4 <= data->size(); at += 4) {
    std::uint32_t id;
    std::memcpy(&id, data->data() + at, 4);
    ids.push_back(id);
  }
  return ids;
}

std::optional<std::uint32_t> AudioProperties::audioObjectUInt32(platform::AudioObjectId object,
                                                                std::uint32_t selector) {
  auto data = audioObjectData(object, selector);
  if (!data || data->size() < 4) return std::nullopt;
  std::uint32_t value;
  std::memcpy(&value, data->data(), 4);
  return value;
}

std::optional<std::string> AudioProperties::audioObjectString(platform::AudioObjectId object,
                                                              std::uint32_t selector) {
  return audio_.stringPropertyData(object, {selector, codes.globalScope, codes.audioElementMain});
}

bool AudioProperties::deviceHasInput(platform::AudioObjectId device) {
  auto data = audioObjectData(device, codes.streamConfigurationSelector, codes.inputScope);
  if (!data || data->size() < 4) return false;
  std::uint32_t buffers;
  std::memcpy(&buffers, data->data(), 4);
  return buffers != 0;
}

std::string AudioProperties::executablePath(platform::Pid pid) {
  auto application = workspace_.applicationWithPid(pid);
  if (application && application->bundlePath) return *application->bundlePath;
  return process_.executablePath(pid);
}

}  // namespace quorvel
