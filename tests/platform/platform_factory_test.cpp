#include "platform/platform_factory.h"

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

TEST(IgnoredSetting, ADescriptionWithoutTheSimulatedDesktopIsTold) {
  struct Case {
    Environment env;
    bool told;
  } cases[] = {
      {{{"QUORVEL_SIM", "d.json"}}, true},
      {{{"QUORVEL_SIM", "d.json"}, {"QUORVEL_PLATFORM", "native"}}, true},
      {{{"QUORVEL_SIM", "d.json"}, {"QUORVEL_PLATFORM", ""}}, true},
      {{{"QUORVEL_SIM", "d.json"}, {"QUORVEL_PLATFORM", "sim"}}, false},
      {{{"QUORVEL_SIM", ""}}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string said = ignoredSetting(c.env);
    EXPECT_EQ(!said.empty(), c.told) << said;
    if (c.told) {
      EXPECT_NE(said.find("QUORVEL_PLATFORM=sim"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace quorvel::platform
