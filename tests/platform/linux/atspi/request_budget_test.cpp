#include "platform/linux/atspi/request_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::platform::linuxdesktop {
namespace {

// A clock in microseconds that the test moves, and the waits the budget set.
struct Fixture {
  gint64 now = 1'000'000;
  std::vector<gint> waits;
  RequestBudget budget{[this] { return now; }, [this](gint ms) { waits.push_back(ms); }};
  Fixture() { budget.setWait(1000); }
  gint wait() const { return waits.back(); }
};

TEST(RequestBudget, AFailureAfterMostOfTheWaitIsATimeoutAndShortensThePass) {
  struct Case {
    const char* name;
    gint64 tookMicros;
    bool timedOut;
  } cases[] = {
      {"an error answered at once (no such interface)", 2'000, false},
      {"just short of most of the wait", 799'000, false},
      {"most of the wait", 800'000, true},
      {"the whole wait", 1'000'000, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.budget.passStarted();
    RequestLog log(f.budget);
    gint64 started = f.now;
    f.now += c.tookMicros;
    log.failed(started);
    EXPECT_EQ(log.timedOut(), c.timedOut) << c.name;
    EXPECT_EQ(f.wait(), c.timedOut ? RequestBudget::shortWaitMs : 1000) << c.name;
  }
}

TEST(RequestBudget, AnApplicationThatTimedOutIsNotAskedAgainUntilTheNextPass) {
  Fixture f;
  f.budget.passStarted();
  int asked = 0;
  auto frozen = [&] {
    ++asked;
    RequestLog log(f.budget);
    gint64 started = f.now;
    f.now += 1'000'000;
    log.failed(started);
    return log.timedOut();
  };
  auto answers = [&] {
    ++asked;
    f.now += 1'000;
    return false;
  };
  EXPECT_EQ(f.budget.ask(":1.5", frozen), RequestBudget::Outcome::TimedOut);
  EXPECT_EQ(f.budget.ask(":1.5", frozen), RequestBudget::Outcome::NotAsked);
  EXPECT_EQ(f.budget.ask(":1.7", answers), RequestBudget::Outcome::Answered) << "the others are still asked";
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(f.budget.answering(":1.5"));

  f.budget.passStarted();
  EXPECT_TRUE(f.budget.answering(":1.5"));
  EXPECT_EQ(f.wait(), 1000) << "a new pass waits the whole messaging timeout again";
}

TEST(RequestBudget, AWaitNoRequestReportedCountsAsATimeout) {
  // libatspi asks questions of its own while it answers ours (an
  // application's properties, say) without telling anyone they timed out.
  Fixture f;
  f.budget.passStarted();
  auto silentWait = [&] {
    f.now += 900'000;
    return false;
  };
  EXPECT_EQ(f.budget.ask(":1.9", silentWait), RequestBudget::Outcome::TimedOut);
  EXPECT_EQ(f.wait(), RequestBudget::shortWaitMs);
}

TEST(RequestBudget, ReadsOutsideAnyPassAreNotShortenedNorCounted) {
  Fixture f;
  RequestLog budgeted(f.budget);
  gint64 started = f.now;
  f.now += 1'000'000;
  budgeted.failed(started);
  EXPECT_TRUE(budgeted.timedOut());
  EXPECT_EQ(f.wait(), 1000) << "before the first pass (the dictation helper's reads), the wait stays";

  RequestLog unbudgeted;
  unbudgeted.failed(started);
  EXPECT_FALSE(unbudgeted.timedOut());
}

}  // namespace
}  // namespace quorvel::platform::linuxdesktop
