#include "platform/linux/atspi/atspi_timeouts.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linuxdesktop {
namespace {

// An ending comes from another thread while the main thread goes on: a pass
// starting or a timed-out request shortening the waits must not undo it.
TEST(RequestTimeouts, AnEndingKeepsEveryLaterWaitAtAMillisecond) {
  setRequestTimeout(1000);
  EXPECT_EQ(currentRequestTimeout(), 1000);
  setRequestTimeout(50);  // a pass's waits shortened after a timeout
  EXPECT_EQ(currentRequestTimeout(), 50);

  abandonRequests();
  EXPECT_EQ(currentRequestTimeout(), 1);
  setRequestTimeout(1000);  // a pass that started as the end was asked for
  EXPECT_EQ(currentRequestTimeout(), 1);
  setRequestTimeout(50);  // a request that timed out meanwhile
  EXPECT_EQ(currentRequestTimeout(), 1);
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
