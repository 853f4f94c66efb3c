#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_objects.h"

namespace quorvel::sim {

/// One property of an audio object: raw bytes or a text object, with
/// failures that can be scripted per query.
struct AudioProperty {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> text;      // a text-object property
  std::optional<std::uint32_t> reportedSize;  // what the size query says, if not bytes.size()
  bool sizeQueryFails = false;
  bool dataQueryFails = false;
};

/// The audio object model of the in-memory desktop.
class SimAudio : public platform::AudioObjects {
 public:
  static constexpr platform::AudioObjectId systemObject = 1;

  std::optional<std::uint32_t> propertyDataSize(platform::AudioObjectId object,
                                                const platform::AudioPropertyAddress& address) override;
  std::optional<std::vector<std::uint8_t>> propertyData(platform::AudioObjectId object,
                                                        const platform::AudioPropertyAddress& address,
                                                        std::uint32_t size) override;
  std::optional<std::string> stringPropertyData(platform::AudioObjectId object,
                                                const platform::AudioPropertyAddress& address) override;

  void setProperty(platform::AudioObjectId object, std::uint32_t selector, std::uint32_t scope,
                   AudioProperty property);
  void removeObject(platform::AudioObjectId object);
  void clearProcesses();
  /// A process object with the usual properties, listed on the system object.
  void addProcess(platform::AudioObjectId object, std::int32_t pid, std::optional<std::string> bundle,
                  std::uint32_t runningInput);
  /// A device with `inputBuffers` input buffers, listed on the system object.
  void addDevice(platform::AudioObjectId object, std::uint32_t inputBuffers, std::uint32_t running);

  std::uint64_t queries = 0;
  /// Executable paths of the described processes (the desktop's own; real
  /// process ids are never looked up).
  std::map<std::int32_t, std::string> executablePaths;

 private:
  using Key = std::pair<std::uint32_t, std::uint32_t>;  // selector, scope
  const AudioProperty* find(platform::AudioObjectId object, const platform::AudioPropertyAddress& a);
  void relist(std::uint32_t selector, const std::vector<platform::AudioObjectId>& ids);

  std::map<platform::AudioObjectId, std::map<Key, AudioProperty>> objects_;
  std::vector<platform::AudioObjectId> processes_;
  std::vector<platform::AudioObjectId> devices_;
};

/// Packs a four-character code, first character most significant.
constexpr std::uint32_t code(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

}  // namespace quorvel::sim
