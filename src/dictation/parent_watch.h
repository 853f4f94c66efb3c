#pragma once

#include <optional>
#include <string_view>

#include "platform/pid.h"

namespace quorvel::Scribe {

/// TARVO_PARENT_PID as a whole decimal signed 32-bit number ("+" or "-"
/// allowed, digits only, in range); anything else announces no parent.
std::optional<platform::Pid> parseParentPid(std::string_view text);

}  // namespace quorvel::Scribe
