#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/sim/sim_world.h"

namespace quorvel::sim {

/// A loaded description, or why it could not be loaded.
struct LoadResult {
  std::unique_ptr<SimWorld> world;
  std::string error;  // names the place in the description
};

/// Builds the in-memory desktop from its JSON description (docs/sim-desktop.md).
LoadResult loadWorld(std::string_view json);
LoadResult loadWorldFile(const std::string& path);

}  // namespace quorvel::sim
