#include "platform/environment.h"

#include <cstring>

extern char** environ;

namespace quorvel {

Environment currentEnvironment() {
  Environment env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals) continue;
    env.emplace(std::string(static_cast<const char*>(*entry), equals), std::string(equals + 1));
  }
  return env;
}

}  // namespace quorvel
