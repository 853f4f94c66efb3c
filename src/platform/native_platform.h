#pragma once

#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/platform_instance.h"

namespace quorvel::platform {

/// The native backend; provided once per system (src/platform/linux/ here).
std::unique_ptr<PlatformInstance> createNativePlatform(const Environment& env, std::string& error);

}  // namespace quorvel::platform
