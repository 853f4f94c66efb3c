#include "platform/platform_factory.h"

#include "platform/binary_sim_platform.h"

namespace quorvel::platform {

std::unique_ptr<PlatformInstance> createPlatform(const Environment& env, std::string& error) {
  auto choice = env.find("QUORVEL_PLATFORM");
  if (choice == env.end() || choice->second.empty() || choice->second == "native") {
    return createNativePlatform(env, error);
  }
  if (choice->second == "sim") return sim::createSimPlatform(env, error);
  error = "QUORVEL_PLATFORM must be \"sim\" or \"native\", not \"" + choice->second + "\"";
  return nullptr;
}

}  // namespace quorvel::platform
