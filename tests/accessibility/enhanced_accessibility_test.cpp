#include "accessibility/enhanced_accessibility.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace quorvel {
namespace {

constexpr const char* kApps = R"({"applications": [
  {"id": "wasOn", "name": "Google Chrome", "pid": 10, "attributes": {"AXEnhancedUserInterface": true}},
  {"id": "wasOff", "name": "Chromium", "pid": 11, "attributes": {"AXEnhancedUserInterface": false}},
  {"id": "absent", "name": "Brave", "pid": 12},
  {"id": "unreadable", "name": "Arc", "pid": 13, "attributes": {"AXEnhancedUserInterface": {"timeout": true}}},
  {"id": "refuses", "name": "Opera", "pid": 14, "unwritable": ["AXManualAccessibility", "AXEnhancedUserInterface"]}
]})";

struct EnhancedTest : ::testing::Test {
  std::unique_ptr<sim::SimTestPlatform> sim = testing::simFrom(kApps);
  ElementAccess access{sim->accessibility};
  EnhancedAccessibility enhanced{access};
  void enable(platform::Pid pid) { enhanced.enableAccessibility(sim->accessibility.applicationElement(pid), pid); }
  std::vector<std::string> writesTo(platform::Pid pid) {
    std::vector<std::string> writes;
    for (const auto& e : sim->desktop.journal) {
      if (e.pid == pid) writes.push_back(std::string(platform::nameOf(e.attribute)) + "=" + e.value);
    }
    return writes;
  }
};

TEST_F(EnhancedTest, SwitchesOnOncePerProcess) {
  enable(11);
  enable(11);
  EXPECT_EQ(writesTo(11), (std::vector<std::string>{"AXManualAccessibility=true",
                                                    "AXEnhancedUserInterface=true"}));
}

TEST_F(EnhancedTest, RestoresThePriorValueOnce) {
  for (platform::Pid pid : {10, 11, 12, 13, 14}) enable(pid);
  sim->desktop.journal.clear();
  enhanced.revertAccessibilityState();
  enhanced.revertAccessibilityState();
  EXPECT_EQ(writesTo(10), (std::vector<std::string>{"AXManualAccessibility=false",
                                                    "AXEnhancedUserInterface=true"}));
  for (platform::Pid pid : {11, 12, 13, 14}) {
    EXPECT_EQ(writesTo(pid), (std::vector<std::string>{"AXManualAccessibility=false",
                                                       "AXEnhancedUserInterface=false"}))
        << pid;
  }
  EXPECT_EQ(sim->desktop.journal.size(), 10u) << "the second revert writes nothing";
}

TEST_F(EnhancedTest, AProcessWhoseWritesFailIsNotTriedAgain) {
  enable(14);
  enable(14);
  EXPECT_EQ(writesTo(14).size(), 2u);
  EXPECT_EQ(enhanced.prior().count(14), 1u);
}

TEST_F(EnhancedTest, AQuitApplicationCostsOnlyFailedWrites) {
  enable(11);
  sim->desktop.remove(testing::nodeNamed(*sim, "wasOff"));
  sim->desktop.journal.clear();
  enhanced.revertAccessibilityState();
  ASSERT_EQ(sim->desktop.journal.size(), 2u);
  EXPECT_FALSE(sim->desktop.journal[0].accepted);
}

}  // namespace
}  // namespace quorvel
