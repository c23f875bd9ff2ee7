/*
 * Exercises DispatchQueue and DispatchOnce across threads. Covered are serial order, nested sync,
 * the shared global queue handing results to a main RunLoop, a manual mode where the test picks
 * which stored task runs, logging of thrown tasks, a queue freed by its own task, and the
 * process-wide idle wait. Each test restores any global it swaps, such as the log sink or the main
 * loop.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace pavona::platform {
namespace {

TEST(DispatchQueueTest, SerialQueueKeepsOrderOffTheCallingThread) {
  DispatchQueue queue("serial");
  std::vector<int> order;
  std::thread::id worker;
  for (int i = 0; i < 100; ++i) {
    queue.async([&, i] {
      order.push_back(i);  // no lock: a serial queue never runs two at once
      worker = std::this_thread::get_id();
    });
  }
  // The empty sync returns only after the 100 earlier tasks have run, so order and worker can be
  // read afterwards without a race.
  queue.sync([] {});
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(DispatchQueueTest, SyncFromInsideTheQueueRunsInline) {
  DispatchQueue queue("serial");
  int value = 0;
  // The inner sync targets the queue it is already running on; the test passes only if it runs
  // inline rather than waiting behind the outer task.
  queue.sync([&] { queue.sync([&] { value = 7; }); });
  EXPECT_EQ(value, 7);
}

TEST(DispatchQueueTest, GlobalQueueRunsConcurrentlyAndHandsBackToMain) {
  auto loop = std::make_shared<RunLoop>();
  // setMain returns the loop it replaced, which is put back at the end so other tests keep their
  // main loop.
  auto previousLoop = RunLoop::setMain(loop);
  std::atomic<int> done{0};
  std::vector<int> results;
  for (int i = 0; i < 8; ++i) {
    DispatchQueue::global()->async([&, i] {
      int r = i * i;
      ++done;
      // done is atomic because the global queue runs tasks concurrently, while results is touched
      // only by blocks posted to the main loop.
      DispatchQueue::mainAsync([&, r] { results.push_back(r); }, nullptr);  // main thread only
    });
  }
  EXPECT_TRUE(loop->runUntil([&] { return results.size() == 8; }, 30));
  EXPECT_EQ(done.load(), 8);
  RunLoop::setMain(previousLoop);
}

TEST(DispatchQueueTest, ManualModeLetsTestsChooseTheOrder) {
  DispatchQueue queue("manual");
  queue.setManual(true);
  std::vector<std::string> got;
  queue.async([&] { got.push_back("first"); });
  queue.async([&] { got.push_back("second"); });
  queue.async([&] { got.push_back("third"); });
  EXPECT_EQ(queue.pendingCount(), 3u);
  EXPECT_TRUE(got.empty());
  // runAt takes an index into the stored tasks: 2 runs "third", runNext then runs the front one,
  // "first", and index 5 fails because only one task is left.
  EXPECT_TRUE(queue.runAt(2));
  EXPECT_TRUE(queue.runNext());
  EXPECT_FALSE(queue.runAt(5));
  EXPECT_EQ(got, (std::vector<std::string>{"third", "first"}));
  queue.sync([&] { got.push_back("sync"); });  // runs what is queued first
  EXPECT_EQ(got, (std::vector<std::string>{"third", "first", "second", "sync"}));

  // Back to threads: stored work starts running.
  queue.async([&] { got.push_back("threaded"); });
  // Leaving manual mode starts the stored task on a thread, and waitUntilIdle blocks until it has
  // run.
  queue.setManual(false);
  queue.waitUntilIdle();
  EXPECT_EQ(got.back(), "threaded");
}

TEST(DispatchQueueTest, FailingTaskIsLoggedAndTheQueueGoesOn) {
  std::vector<std::string> lines;
  auto previous = Log::setSink(
      [&](LogLevel, std::string_view, std::string_view line) { lines.emplace_back(line); });
  DispatchQueue queue("throws");
  int after = 0;
  queue.async([] { throw std::runtime_error("boom"); });
  queue.async([&] { after = 1; });
  queue.waitUntilIdle();
  // The sink is restored before the checks so an assertion failure cannot leave the capture lambda
  // installed over a dead vector.
  Log::setSink(previous);
  EXPECT_EQ(after, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST(DispatchQueueTest, QueueReleasedFromItsOwnTaskFinishesItsWork) {
  // Shared, not on the test's stack: the worker outlives the queue object and this test.
  struct Flags {
    std::atomic<bool> release{false};
    std::atomic<bool> drained{false};
  };
  auto flags = std::make_shared<Flags>();
  auto queue = std::make_shared<DispatchQueue>("self");
  queue->async([flags, q = queue]() mutable {
    // Blocking here until the test has dropped its own pointer guarantees that q is the last
    // reference, so the queue is destroyed inside its own task.
    flags->release.wait(false);
    q.reset();  // the last reference goes inside the task
  });
  queue->async([flags] { flags->drained = true; });  // still runs after the queue is gone
  queue.reset();
  flags->release = true;
  flags->release.notify_all();
  // Polls for up to 1000 × 10 ms = 10 s for the second task to report.
  for (int i = 0; i < 1000 && !flags->drained; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(flags->drained);
}

TEST(DispatchQueueTest, WaitUntilAllIdleWaitsForEveryLiveQueueAndTimesOutOnAStuckOne) {
  std::atomic<int> done{0};
  {
    DispatchQueue a("a"), b("b", 2);
    DispatchQueue manual("manual");
    manual.setManual(true);
    manual.async([] {});  // stored, never run: counts as idle
    for (int i = 0; i < 20; ++i) {
      a.async([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
      b.async([&] { ++done; });
    }
    EXPECT_TRUE(DispatchQueue::waitUntilAllIdle());
    EXPECT_EQ(done.load(), 40);

    std::atomic<bool> release{false};
    a.async([&] {
      while (!release) std::this_thread::yield();
    });
    // With a 0.05 timeout the wait gives up while a's task spins, returning false.
    EXPECT_FALSE(DispatchQueue::waitUntilAllIdle(0.05));
    release = true;
    EXPECT_TRUE(DispatchQueue::waitUntilAllIdle());

    // A queue that waits on the outside world is not waited for.
    DispatchQueue network("network");
    // Removing the queue from the awaited set lets the global wait succeed at 509 while this task
    // is still spinning.
    network.setAwaited(false);
    release = false;
    network.async([&] {
      while (!release) std::this_thread::yield();
    });
    EXPECT_TRUE(DispatchQueue::waitUntilAllIdle(0.05));
    release = true;
  }
  EXPECT_TRUE(DispatchQueue::waitUntilAllIdle());  // the gone queues are dropped
}

TEST(DispatchOnceTest, RetriesAfterFailureAndRunsOnceAfterSuccess) {
  DispatchOnce once;
  int attempts = 0;
  // The first call bumps attempts to 1 and fails, so the second call runs again and succeeds at 2.
  // The third call sees it done and does not run, leaving attempts at 2.
  EXPECT_FALSE(once.perform([&] { return ++attempts >= 2; }));
  EXPECT_FALSE(once.done());
  EXPECT_TRUE(once.perform([&] { return ++attempts >= 2; }));
  EXPECT_TRUE(once.perform([&] { return ++attempts >= 2; }));
  EXPECT_EQ(attempts, 2);

  DispatchOnce throwing;
  auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  // A thrown exception counts as a failure and is logged into the silenced sink, so the next
  // perform runs the initialiser again.
  EXPECT_FALSE(throwing.perform([]() -> bool { throw std::runtime_error("x"); }));
  Log::setSink(previous);
  EXPECT_TRUE(throwing.perform([] { return true; }));
}

TEST(DispatchOnceTest, ConcurrentCallersRunTheInitialiserOnce) {
  DispatchOnce once;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // Every caller gets true even though exactly one of the eight runs the initialiser.
      EXPECT_TRUE(once.perform([&] {
        ++runs;
        return true;
      }));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace pavona::platform
