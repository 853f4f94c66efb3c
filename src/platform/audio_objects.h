#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::platform {

using AudioObjectId = std::uint32_t;

struct AudioPropertyAddress {
  std::uint32_t selector = 0;
  std::uint32_t scope = 0;
  std::uint32_t element = 0;
};

/// The audio object model: numbered objects (system = 1, devices, process
/// objects) whose properties are read by address.
class AudioObjects {
 public:
  virtual ~AudioObjects() = default;
  /// The property's size in bytes, or no value on a failed query.
  virtual std::optional<std::uint32_t> propertyDataSize(AudioObjectId object,
                                                        const AudioPropertyAddress& address) = 0;
  /// Fills up to `size` bytes of the property's value; no value on failure.
  virtual std::optional<std::vector<std::uint8_t>> propertyData(AudioObjectId object,
                                                                const AudioPropertyAddress& address,
                                                                std::uint32_t size) = 0;
  /// A property whose value is a text object; no value when the status is an
  /// error or the object is null.
  virtual std::optional<std::string> stringPropertyData(AudioObjectId object,
                                                        const AudioPropertyAddress& address) = 0;
};

}  // namespace quorvel::platform
