// Background work with one owner: the work group, the start's sequence of steps, and the end
// of a program with its queues.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"
#include "platform/StepSequence.h"
#include "platform/WorkGroup.h"

namespace pavona::platform {
namespace {

using namespace std::chrono_literals;

// Lines written from any thread, read once the work is over.
struct Record {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> read() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

TEST(WorkGroupTest, StopWaitsForTheRunningTaskAndDropsThoseNotStarted) {
  auto queue = std::make_shared<DispatchQueue>("work", 2);
  Record record;
  std::atomic<bool> started{false};
  {
    OwnedWork work;
    work.group().async(*queue, [&] {
      started = true;
      std::this_thread::sleep_for(50ms);
      record.add("long");
    });
    while (!started) std::this_thread::yield();
    auto serial = std::make_shared<DispatchQueue>("serial");
    serial->setManual(true);
    work.group().async(*serial, [&] { record.add("queued"); });
    work.group().post([&] { record.add("main"); });
    // The owner goes: the running task has ended by then, the others never start.
    work.stop();
    EXPECT_EQ(record.read(), std::vector<std::string>{"long"});
    serial->runAll();
    EXPECT_TRUE(work.group().stopped());
  }
  RunLoop::main()->runPending();
  queue->async([&] { record.add("after"); });
  queue->waitUntilIdle();
  EXPECT_EQ(record.read(), (std::vector<std::string>{"long", "after"}));
}

TEST(WorkGroupTest, ATaskMayStopItsOwnGroup) {
  DispatchQueue queue("work");
  WorkGroup group;
  Record record;
  group.async(queue, [&, group] {
    group.stop();  // does not wait for itself
    record.add("stopped");
    group.async(queue, [&] { record.add("too late"); });
  });
  queue.waitUntilIdle();
  EXPECT_EQ(record.read(), std::vector<std::string>{"stopped"});
}

TEST(StepSequenceTest, StepsRunInOrderEachOnItsQueueAndStopBetweenSteps) {
  auto loop = std::make_shared<RunLoop>();
  auto previousLoop = RunLoop::setMain(loop);
  auto first = std::make_shared<DispatchQueue>("first");
  auto second = std::make_shared<DispatchQueue>("second");
  auto held = std::make_shared<DispatchQueue>("held");
  held->setManual(true);
  Record record;
  {
    OwnedWork work;
    StepSequence steps(work.group());
    steps.then(first, [&] {
      std::this_thread::sleep_for(20ms);
      record.add("first");
    });
    // Not waited for: the steps after it go on while it is held.
    steps.beside(held, [&] { record.add("beside"); });
    steps.then(second, [&] { record.add("second"); });
    steps.then(nullptr, [&] {
      record.add("main");
      // A step added by a step runs after it, and after those already waiting.
      steps.then(first, [&] { record.add("added"); });
    });
    steps.then(second, [&] { record.add("last"); });
    EXPECT_FALSE(steps.idle());
    ASSERT_TRUE(loop->runUntil([&] { return steps.idle(); }, 10));
    EXPECT_EQ(record.read(),
              (std::vector<std::string>{"first", "second", "main", "last", "added"}));
    held->runAll();
    EXPECT_EQ(record.read().back(), "beside");

    // Stopped while a step runs: that one ends, no later one starts.
    std::atomic<bool> running{false};
    steps.then(first, [&] {
      running = true;
      std::this_thread::sleep_for(20ms);
      record.add("running");
    });
    steps.then(second, [&] { record.add("never"); });
    while (!running) std::this_thread::yield();
    work.stop();
    EXPECT_EQ(record.read().back(), "running");
  }
  second->waitUntilIdle();
  loop->runPending();
  EXPECT_EQ(record.read().back(), "running");
  RunLoop::setMain(previousLoop);
}

// The end of a program: what the queues hold is done before closeAll returns, their threads
// are gone, and what is queued afterwards is refused, the caller told; work that waits on the
// outside world hears that the program ends and is not waited for. In a child process, since
// it closes every queue of the process.
TEST(DispatchQueueEndTest, CloseAllFinishesTheWorkThenRefusesLaterTasks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto queue = std::make_shared<DispatchQueue>("store");
        auto network = std::make_shared<DispatchQueue>("network");
        network->setAwaited(false);
        std::atomic<int> done{0};
        std::atomic<bool> waiting{false};
        // A silent server: the exchange waits until the program ends.
        network->async([&] {
          waiting = true;
          while (!DispatchQueue::ending()) std::this_thread::sleep_for(1ms);
        });
        queue->async([&] {
          std::this_thread::sleep_for(50ms);
          // Work handed on to another queue while the program ends still runs.
          queue->async([&] { ++done; });
          ++done;
        });
        while (!waiting) std::this_thread::yield();
        // Ample: the exchange ends as soon as it hears of the end.
        const auto start = std::chrono::steady_clock::now();
        DispatchQueue::closeAll(60, 30);
        const bool quick = std::chrono::steady_clock::now() - start < 20s;
        bool ran = false;
        const bool refused = !queue->async([&] { ran = true; }) &&
                             !queue->sync([&] { ran = true; }) &&
                             !network->async([&] { ran = true; });
        DispatchQueue fresh("made at the end");
        const bool freshRefused = !fresh.async([&] { ran = true; });
        std::exit(done == 2 && quick && refused && freshRefused && !ran ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pavona::platform
