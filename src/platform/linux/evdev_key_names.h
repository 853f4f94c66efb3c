#pragma once

#include <cstdint>
#include <unordered_map>

namespace quorvel::platform::linuxdesktop {

/// The key logic's codes for kernel key codes, through the XKB name of each
/// key's position in the standard evdev key codes ("AC01" for KEY_A): the
/// same physical key whatever the layout types, as under X11.
class EvdevKeyNames {
 public:
  EvdevKeyNames();
  std::int64_t keycodeOf(int code) const;

 private:
  std::unordered_map<int, std::int64_t> codes_;
};

}  // namespace quorvel::platform::linuxdesktop
