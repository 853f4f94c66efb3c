#pragma once

#include <map>
#include <string>

namespace quorvel {

/// The process environment, read once at start-up; names match exactly.
using Environment = std::map<std::string, std::string, std::less<>>;

/// The environment of this process (from environ).
Environment currentEnvironment();

}  // namespace quorvel
