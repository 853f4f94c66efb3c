#include "platform/platform_factory.h"

namespace quorvel::platform {

std::unique_ptr<PlatformInstance> createNativePlatform(const Environment&, std::string& error) {
  error =
      "no native desktop backend for Linux yet; run on the in-memory desktop with "
      "QUORVEL_PLATFORM=sim QUORVEL_SIM=<desktop.json>";
  return nullptr;
}

}  // namespace quorvel::platform
