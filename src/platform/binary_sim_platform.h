#pragma once

#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/platform_instance.h"

namespace quorvel::sim {

/// The in-memory desktop for the real binary: the description named by
/// QUORVEL_SIM on this machine's main loop in real time, real standard
/// streams, the real parent (which the timeline may end), and a journal of
/// attribute writes in the file named by QUORVEL_SIM_JOURNAL.
std::unique_ptr<platform::PlatformInstance> createSimPlatform(const Environment& env, std::string& error);

}  // namespace quorvel::sim
