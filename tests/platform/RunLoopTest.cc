#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/VirtualTime.h"

namespace pavona::platform {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  RunLoop loop_;
  std::vector<std::string> log_;
  auto record(std::string what) {
    return [this, what] { log_.push_back(what + "@" + std::to_string(loop_.now()).substr(0, 4)); };
  }
};

TEST_F(RunLoopTest, AdvanceFiresDueWorkInTimeThenPostingOrder) {
  loop_.postAfter(0.5, record("b"));
  loop_.postAfter(0.2, record("a"));
  loop_.post(record("now"));
  loop_.postAfter(0.5, record("c"));
  loop_.postAfter(2.0, record("late"));
  EXPECT_EQ(loop_.advance(1.0), 4u);
  EXPECT_EQ(log_, (std::vector<std::string>{"now@0.00", "a@0.20", "b@0.50", "c@0.50"}));
  EXPECT_EQ(loop_.now(), 1.0);
  EXPECT_EQ(loop_.pendingCount(), 1u);
  EXPECT_EQ(loop_.advance(1.0), 1u);
  EXPECT_EQ(log_.back(), "late@2.00");
}

TEST_F(RunLoopTest, WorkScheduledByWorkInsideTheWindowRunsToo) {
  loop_.postAfter(0.3, [this] {
    log_.push_back("outer");
    loop_.postAfter(0.3, record("inner"));    // due at 0.6: inside the window
    loop_.postAfter(0.9, record("outside"));  // due at 1.2: not yet
    loop_.post(record("posted"));
  });
  loop_.advance(1.0);
  EXPECT_EQ(log_, (std::vector<std::string>{"outer", "posted@0.30", "inner@0.60"}));
}

TEST_F(RunLoopTest, RepeatingTimerKeepsRhythmAndStopsWhenInvalidated) {
  // Like a held delete key: first after 0.5 s, then every 0.05 s.
  int fired = 0;
  std::shared_ptr<Timer> repeat;
  auto hold = Timer::scheduledTimer(loop_, nullptr, 0.5, false, [&](Timer&) {
    repeat = Timer::scheduledTimer(loop_, nullptr, 0.05, true, [&](Timer&) { ++fired; });
  });
  loop_.advance(0.49);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(hold->isValid());
  loop_.advance(0.01);
  EXPECT_FALSE(hold->isValid());  // one-shot timers end after firing
  ASSERT_TRUE(repeat);
  loop_.advance(0.2001);
  EXPECT_EQ(fired, 4);
  repeat->invalidate();
  EXPECT_FALSE(repeat->isValid());
  loop_.advance(1.0);
  EXPECT_EQ(fired, 4);
}

TEST_F(RunLoopTest, TimerCanInvalidateItselfAndLivesWithoutOwner) {
  int fired = 0;
  Timer::scheduledTimer(loop_, nullptr, 0.1, true, [&](Timer& t) {
    if (++fired == 3) t.invalidate();
  });  // pointer dropped: the loop keeps the timer until it is invalidated
  loop_.advance(1.0);
  EXPECT_EQ(fired, 3);

  auto once = Timer::scheduledTimer(loop_, nullptr, 5, false, [&](Timer&) { fired += 10; });
  once->fire();  // fired early: a one-shot timer is done
  EXPECT_EQ(fired, 13);
  EXPECT_FALSE(once->isValid());
  loop_.advance(10);
  EXPECT_EQ(fired, 13);
}

TEST_F(RunLoopTest, OwnedPostIsSkippedOnceTheOwnerIsGone) {
  auto owner = std::make_shared<int>(1);
  loop_.post(record("kept"), owner);
  loop_.runPending();
  loop_.post(record("dropped"), owner);
  owner.reset();
  loop_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"kept@0.00"}));
}

TEST_F(RunLoopTest, AdvanceMovesAnInstalledManualClock) {
  auto clock = std::make_shared<ManualClock>(100.0);
  auto previous = Clock::setShared(clock);
  double seenAt = 0;
  loop_.postAfter(2, [&] { seenAt = Clock::now(); });
  loop_.advance(3);
  Clock::setShared(previous);
  EXPECT_EQ(seenAt, 102.0);
  EXPECT_EQ(clock->wallTime(), 103.0);
}

TEST_F(RunLoopTest, RunUntilWaitsForPostsFromOtherThreads) {
  bool done = false;
  std::thread worker([&] { loop_.post([&] { done = true; }); });
  EXPECT_TRUE(loop_.runUntil([&] { return done; }, 10));
  worker.join();
  EXPECT_EQ(loop_.now(), 0.0);  // virtual time did not move
}

// A loaded machine may stall this thread between any two calls, so nothing here bounds how
// late work runs: only that delayed work never runs early, that work runs in the order it
// falls due, and that stop() ends run().
TEST(RunLoopRealTest, RealLoopRunsDelayedWorkAndStops) {
  RunLoop loop(RunLoop::Mode::Real);
  struct Ran {
    int task;
    double at;
  };
  std::vector<Ran> ran;
  auto record = [&](int task) { return [&, task] { ran.push_back({task, loop.now()}); }; };
  const double start = loop.now();
  loop.postAfter(0.02, record(2));
  loop.post(record(1));
  // Work posted now falls due before the delayed work unless this thread stalled past it.
  const bool postedBeforeDelayDue = loop.now() < start + 0.02;
  loop.postAfter(0.04, [&] {
    record(3)();
    loop.stop();
  });
  loop.run();
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[2].task, 3);
  for (const Ran& r : ran) {
    if (r.task == 2) {
      EXPECT_GE(r.at, start + 0.02);
    }
    if (r.task == 3) {
      EXPECT_GE(r.at, start + 0.04);
    }
  }
  if (postedBeforeDelayDue) {
    EXPECT_EQ(ran[0].task, 1);
  }
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(VirtualTimeTest, MovesMainLoopAndWallClockTogetherThenRestores) {
  auto outerLoop = RunLoop::main();
  auto outerClock = Clock::shared();
  {
    VirtualTime time(1000);
    int fired = 0;
    auto timer = Timer::scheduledTimer(nullptr, 1.5, false,
                                       [&](Timer&) { fired = static_cast<int>(Clock::now()); });
    time.advance(2);
    EXPECT_EQ(fired, 1001);  // the wall clock read at the timer's own due time
    EXPECT_EQ(Clock::now(), 1002.0);
  }
  EXPECT_EQ(RunLoop::main(), outerLoop);
  EXPECT_EQ(Clock::shared(), outerClock);
}

TEST(RunLoopMainTest, MainLoopCanBeReplaced) {
  auto fresh = std::make_shared<RunLoop>();
  auto previous = RunLoop::setMain(fresh);
  EXPECT_EQ(RunLoop::main(), fresh);
  EXPECT_EQ(RunLoop::main()->mode(), RunLoop::Mode::Virtual);
  RunLoop::setMain(previous);
}

}  // namespace
}  // namespace pavona::platform
