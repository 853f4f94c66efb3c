#include "observer/ending_deadline.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/sim/virtual_run_loop.h"

namespace quorvel {
namespace {

// The deadline is a last resort measured on the wall clock; what matters in
// the ordinary ending is that meeting it releases the waiting thread at once
// and never runs the forced end.
TEST(EndingDeadline, MetInTimeNeverForcesTheEnd) {
  for (bool metBeforeArming : {false, true}) {
    sim::VirtualRunLoop loop;
    EndingDeadline deadline;
    std::atomic<int> forced{0};
    if (metBeforeArming) deadline.met();
    deadline.arm(loop, 3600, [&] { ++forced; });
    deadline.arm(loop, 3600, [&] { ++forced; });  // a second request for the end
    deadline.met();
    loop.joinThreads();  // returns only once the waiting thread woke
    EXPECT_EQ(forced, 0) << (metBeforeArming ? "met before arming" : "met after arming");
  }
}

TEST(EndingDeadline, NotMetForcesTheEndOnce) {
  sim::VirtualRunLoop loop;
  EndingDeadline deadline;
  std::atomic<int> forced{0};
  deadline.arm(loop, 0, [&] { ++forced; });
  deadline.arm(loop, 0, [&] { ++forced; });
  loop.joinThreads();
  EXPECT_EQ(forced, 1);
}

}  // namespace
}  // namespace quorvel
