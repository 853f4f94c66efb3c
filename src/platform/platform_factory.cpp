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

std::string ignoredSetting(const Environment& env) {
  auto choice = env.find("QUORVEL_PLATFORM");
  bool sim = choice != env.end() && choice->second == "sim";
  auto description = env.find("QUORVEL_SIM");
  if (sim || description == env.end() || description->second.empty()) return {};
  return "QUORVEL_SIM is ignored: the desktop description is read only with QUORVEL_PLATFORM=sim";
}

}  // namespace quorvel::platform
