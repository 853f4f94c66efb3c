#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace quorvel {

/// Whether the application's display name contains one of the hints
/// (case-sensitive substring; an empty hint matches nothing). Applications
/// without a display name never match.
bool matchesHint(const platform::RunningApplication& application,
                 const std::vector<std::string>& hints);

}  // namespace quorvel
