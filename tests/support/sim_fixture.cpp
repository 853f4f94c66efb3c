#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include "platform/sim/desktop_loader.h"

namespace quorvel::testing {

std::unique_ptr<sim::SimTestPlatform> simFrom(std::string_view json) {
  sim::LoadResult loaded = sim::loadWorld(json);
  if (!loaded.world) {
    ADD_FAILURE() << "description does not load: " << loaded.error;
    loaded.world = std::make_unique<sim::SimWorld>();
  }
  return std::make_unique<sim::SimTestPlatform>(std::move(loaded.world));
}

std::shared_ptr<sim::Node> nodeNamed(sim::SimTestPlatform& sim, std::string_view id) {
  auto node = sim.desktop.find(id);
  if (!node) ADD_FAILURE() << "no element named " << id;
  return node;
}

platform::Element elementNamed(sim::SimTestPlatform& sim, std::string_view id) {
  return sim::elementOf(nodeNamed(sim, id));
}

std::vector<std::string> linesOfKind(const std::vector<std::string>& lines, std::string_view kind) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (line.substr(0, line.find('\t')) == kind) found.push_back(line);
  }
  return found;
}

}  // namespace quorvel::testing
