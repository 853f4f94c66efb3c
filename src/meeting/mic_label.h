#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// True when the label equals a non-empty name, or starts with the name
/// followed by " (" (a shortcut hint). Case-sensitive, no trimming.
bool matchesMicLabel(std::string_view label, const std::vector<std::string>& names);

/// Microphone state: muted (true), not muted (false) or unknown (no value).
using MicState = std::optional<bool>;

/// "1", "0" or "?".
std::string_view micStateField(MicState state);

}  // namespace quorvel
