#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/native_platform.h"
#include "platform/platform_instance.h"

namespace quorvel::platform {

/// The native backend of this system, or the in-memory desktop when
/// QUORVEL_PLATFORM=sim (loaded from the file named by QUORVEL_SIM). No value
/// and a reason in `error` when neither can be had.
std::unique_ptr<PlatformInstance> createPlatform(const Environment& env, std::string& error);

/// A setting in the environment that this run ignores, told once on
/// standard error (QUORVEL_SIM without QUORVEL_PLATFORM=sim); empty when none.
std::string ignoredSetting(const Environment& env);


}  // namespace quorvel::platform
