#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace quorvel::testing {

/// An in-memory desktop from a description; a test failure if it does not load.
std::unique_ptr<sim::SimTestPlatform> simFrom(std::string_view json);

/// The node with this id (a test failure when there is none).
std::shared_ptr<sim::Node> nodeNamed(sim::SimTestPlatform& sim, std::string_view id);
platform::Element elementNamed(sim::SimTestPlatform& sim, std::string_view id);

/// Output lines whose first field is `kind`.
std::vector<std::string> linesOfKind(const std::vector<std::string>& lines, std::string_view kind);

}  // namespace quorvel::testing
