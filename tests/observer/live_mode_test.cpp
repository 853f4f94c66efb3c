#include "observer/live_mode.h"
#include "observer/scan_pass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/observer_harness.h"

namespace quorvel {
namespace {

using Lines = std::vector<std::string>;
using testing::linesOfKind;
using testing::ObserverHarness;

constexpr const char* kMeeting = R"json({"applications": [{"id": "chrome", "name": "Google Chrome", "pid": 5,
  "attributes": {"AXEnhancedUserInterface": true},
  "windows": [{"id": "meet", "AXRole": "AXWindow", "AXTitle": "Meet - abc-defg-hij", "children": [
    {"id": "block", "AXDOMClassList": ["vNKgIf"], "children": ["Ann", {"id": "words", "AXRole": "AXStaticText", "AXValue": "one"}]}
  ]}]}]})json";

std::size_t passes(const ObserverHarness& h) { return linesOfKind(h.lines(), "MUTE").size(); }

void waitForReader(sim::MemoryStreams& streams) {
  for (int i = 0; i < 2000 && !streams.readerWaiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(streams.readerWaiting());
}

void expectRestoredTo(const sim::SimDesktop& desktop, const std::string& enhanced) {
  ASSERT_GE(desktop.journal.size(), 4u);
  const auto& last = desktop.journal.back();
  EXPECT_EQ(last.attribute, platform::Attribute::EnhancedUserInterface);
  EXPECT_EQ(last.value, enhanced);
  EXPECT_EQ(desktop.journal[desktop.journal.size() - 2].value, "false");
}

struct LiveTest : ::testing::Test {
  ObserverHarness h{kMeeting};
  sim::VirtualRunLoop& loop = h.sim->runLoop;
  void TearDown() override {
    h.sim->streams.closeInput();
    loop.joinThreads();
  }
  void notify(int times) {
    for (int i = 0; i < times; ++i) h.sim->desktop.post(testing::nodeNamed(*h.sim, "words"), platform::Notification::ValueChanged);
  }
};

TEST_F(LiveTest, APassAtOnceThenOneEveryPollInterval) {
  ASSERT_TRUE(startLive(h.session));
  EXPECT_EQ(passes(h), 1u);
  loop.runFor(0.34);
  EXPECT_EQ(passes(h), 1u);
  loop.runFor(0.01);
  EXPECT_EQ(passes(h), 2u);
  loop.runFor(0.70);
  EXPECT_EQ(passes(h), 4u);
}

TEST_F(LiveTest, ABurstOfNotificationsGivesOneExtraPass) {
  ASSERT_TRUE(startLive(h.session));
  loop.runFor(0.01);
  notify(10);
  loop.runFor(0.05);
  notify(3);
  loop.runFor(0.049);
  EXPECT_EQ(passes(h), 1u);
  loop.runFor(0.002);  // 0.1 s after the first notification
  EXPECT_EQ(passes(h), 2u);
  loop.runFor(0.23);
  EXPECT_EQ(passes(h), 2u);
  loop.runFor(0.01);
  EXPECT_EQ(passes(h), 3u) << "then only the timer tick at 0.35 s";
}

TEST_F(LiveTest, ANotificationDuringARequestedPassQueuesOneMore) {
  ASSERT_TRUE(startLive(h.session));
  auto words = testing::nodeNamed(*h.sim, "words");
  // Every read of the caption text, inside a pass, posts another notification.
  int reads = 0;
  h.session.changes.setScan([&] {
    if (++reads <= 1) h.sim->desktop.post(words, platform::Notification::ValueChanged);
    scanOnce(h.session);
  });
  loop.runFor(0.01);
  notify(1);
  loop.runFor(0.1);
  EXPECT_EQ(passes(h), 2u);
  loop.runFor(0.1);
  EXPECT_EQ(passes(h), 3u);
}

TEST_F(LiveTest, ASlowPassDoesNotMakeTheTimerCatchUp) {
  ASSERT_TRUE(startLive(h.session));
  // The tick at 0.35 s spends 1 s in a timed-out read, over three periods.
  auto meet = testing::nodeNamed(*h.sim, "meet");
  meet->attributes[platform::Attribute::ClassList] = sim::ReadFailure{true};
  loop.runFor(0.35);
  EXPECT_EQ(passes(h), 2u);
  meet->attributes.erase(platform::Attribute::ClassList);
  loop.runFor(0.0);
  EXPECT_EQ(passes(h), 3u) << "the late tick runs once";
  loop.runFor(0.34);
  EXPECT_EQ(passes(h), 3u) << "and the missed ones are not caught up";
  loop.runFor(0.01);
  EXPECT_EQ(passes(h), 4u);
}

TEST_F(LiveTest, StopEndsTheRunAndRestoresSettings) {
  ASSERT_TRUE(startLive(h.session));
  h.sim->streams.feedLine("stop");
  h.sim->streams.feedLine("STOP ");
  h.sim->streams.feedLine("");
  waitForReader(h.sim->streams);
  loop.runFor(1.0);
  EXPECT_FALSE(h.sim->process.exitStatus) << "only STOP exactly ends the run";
  h.takeLines();
  h.sim->streams.feedLine("STOP");
  loop.joinThreads();
  loop.runFor(0.0);
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_TRUE(h.lines().empty());
  expectRestoredTo(h.sim->desktop, "true");
}

TEST_F(LiveTest, EndOfInputEndsTheRun) {
  ASSERT_TRUE(startLive(h.session));
  h.sim->streams.closeInput();
  loop.joinThreads();
  loop.runFor(0.0);
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  expectRestoredTo(h.sim->desktop, "true");
}

TEST_F(LiveTest, ATerminationRequestEndsTheRunTheOrderlyWay) {
  ASSERT_TRUE(startLive(h.session));
  h.sim->process.requestTermination();
  loop.runFor(0.0);
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  expectRestoredTo(h.sim->desktop, "true");
}

TEST_F(LiveTest, AClosedOutputEndsTheRunTheOrderlyWay) {
  ASSERT_TRUE(startLive(h.session));
  h.sim->streams.closeOutput();
  loop.runFor(0.35);
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  expectRestoredTo(h.sim->desktop, "true");
}

TEST_F(LiveTest, PassesNeverNestWhenASlowReadServesTheLoop) {
  // A platform whose timed-out read runs the loop meanwhile (as a sleep on the
  // main thread outside any callback does): the timer ticks that fall due
  // inside the slow first pass must not start passes inside it.
  h.sim->desktop.spendTime = [this](double seconds) { loop.sleep(seconds); };
  auto meet = testing::nodeNamed(*h.sim, "meet");
  meet->attributes[platform::Attribute::ClassList] = sim::ReadFailure{true};
  ASSERT_TRUE(startLive(h.session));
  EXPECT_EQ(h.lines(), (Lines{"INFO\tobserver attached", "CAPTION\tAnn\tone", "MUTE\t?"}))
      << "one whole pass, its MUTE included";
  meet->attributes.erase(platform::Attribute::ClassList);
  loop.runFor(0.35);
  EXPECT_EQ(passes(h), 2u);
}

TEST_F(LiveTest, AnEndAskedForDuringASlowPassStartsNoFurtherPass) {
  ASSERT_TRUE(startLive(h.session));
  auto meet = testing::nodeNamed(*h.sim, "meet");
  meet->attributes[platform::Attribute::ClassList] = sim::ReadFailure{true};
  // STOP arrives while the tick at 0.35 s waits 1 s on a timed-out read; the
  // timer is overdue when that pass ends.
  h.sim->desktop.spendTime = [this](double seconds) {
    loop.spend(seconds);
    h.session.requestEnd();
  };
  loop.runFor(0.35);
  EXPECT_EQ(passes(h), 2u) << "the running pass finishes";
  loop.runFor(2.0);
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_EQ(passes(h), 2u) << "and no pass follows it";
  expectRestoredTo(h.sim->desktop, "true");
}

TEST_F(LiveTest, AParentGoneBeforeTheFirstPassEndsAtOnce) {
  h.sim->process.endParent();
  EXPECT_FALSE(startLive(h.session));
  EXPECT_EQ(h.sim->process.exitStatus, 0);
  EXPECT_TRUE(h.lines().empty());
}

}  // namespace
}  // namespace quorvel
