#pragma once

#include <cstdint>

namespace quorvel::platform {

/// A process id as the platforms give it: signed 32-bit.
using Pid = std::int32_t;

}  // namespace quorvel::platform
