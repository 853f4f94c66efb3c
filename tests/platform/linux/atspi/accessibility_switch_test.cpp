#include "platform/linux/atspi/accessibility_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

/// The session switch as a plain flag, with the writes it received.
struct Session {
  std::optional<bool> enabled;
  std::vector<bool> writes;
  AccessibilitySwitch accessibilitySwitch{[this] { return enabled; },
                                          [this](bool on) {
                                            writes.push_back(on);
                                            enabled = on;
                                            return true;
                                          }};
};

TEST(AccessibilitySwitch, PutsTheFirstValueBackOnceInAnyOrderOfRestores) {
  for (bool initially : {false, true}) {
    std::vector<Pid> pids = {300, 100, 200};
    std::vector<Pid> order = pids;
    std::sort(order.begin(), order.end());
    do {
      Session s;
      s.enabled = initially;
      for (Pid pid : pids) s.accessibilitySwitch.write(pid);  // switched on, in search order
      EXPECT_EQ(s.enabled, true);
      for (std::size_t i = 0; i < order.size(); ++i) {
        s.accessibilitySwitch.write(order[i]);  // restores, in the revert's order
        if (i + 1 < order.size()) {
          EXPECT_EQ(s.enabled, true) << "still in use";
        }
      }
      EXPECT_EQ(s.enabled, initially);
      EXPECT_EQ(std::count(s.writes.begin(), s.writes.end(), initially), initially ? 4 : 1);
      s.accessibilitySwitch.write(100);
      s.accessibilitySwitch.write(300);
      EXPECT_EQ(s.writes.size(), 4u) << "a second revert writes nothing";
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(AccessibilitySwitch, AnUnreadableSwitchCountsAsOff) {
  Session s;
  s.accessibilitySwitch.write(7);
  s.accessibilitySwitch.write(7);
  EXPECT_EQ(s.writes, (std::vector<bool>{true, false}));
}

TEST(AccessibilitySwitch, OwesTheFirstValueUntilItIsPutBack) {
  // What a forced ending puts back: nothing before the first switch-on and
  // after the last restore, the session's first value in between.
  for (bool initially : {false, true}) {
    Session s;
    s.enabled = initially;
    EXPECT_EQ(s.accessibilitySwitch.owed(), std::nullopt);
    s.accessibilitySwitch.write(1);
    s.accessibilitySwitch.write(2);
    EXPECT_EQ(s.accessibilitySwitch.owed(), initially);
    s.accessibilitySwitch.write(2);
    EXPECT_EQ(s.accessibilitySwitch.owed(), initially) << "application 1 still switched on";
    s.accessibilitySwitch.write(1);
    EXPECT_EQ(s.accessibilitySwitch.owed(), std::nullopt);
  }
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
