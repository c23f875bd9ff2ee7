/*
 * Implements the run loop as a mutex-guarded priority queue of tasks, ordered by due time and then
 * by a posting sequence number. Every way of adding work (post, postAfter, timers) ends in
 * `schedule`. Every way of running (advance, runPending, runUntil, run, runFor) ends in `runOne`,
 * which pops one due task and runs it outside the lock so the task can post more. In Virtual mode
 * `runOne` moves `virtualNow_` to each task's due time and moves an installed ManualClock by the
 * same step. Timers re-arm themselves through queued items that hold a shared pointer to the
 * timer, and a generation counter voids items left stale by `invalidate`.
 */
#include "platform/RunLoop.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/Shared.h"

namespace pavona::platform {
namespace {

Shared<RunLoop>& mainRunLoop() {
  static Shared<RunLoop> loop;
  return loop;
}

// The main loop runs, and its timers change, on the main thread only (debug builds check).
void expectMainLoopThread([[maybe_unused]] const RunLoop* loop, [[maybe_unused]] const char* what) {
#ifndef NDEBUG
  // Only the main loop is checked. Other loops may be run from any single thread.
  if (loop && !isMainThread() && loop == RunLoop::main().get()) mainThreadViolation(what);
#endif
}

}  // namespace

RunLoop::RunLoop(Mode mode) : mode_(mode), origin_(std::chrono::steady_clock::now()) {}

RunLoop::~RunLoop() = default;

std::shared_ptr<RunLoop> RunLoop::main() { return mainRunLoop().shared(); }

std::shared_ptr<RunLoop> RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
  return mainRunLoop().replace(std::move(loop));
}

double RunLoop::realNow() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

double RunLoop::now() const {
  if (mode_ == Mode::Real) return realNow();
  std::lock_guard lock(mutex_);
  return virtualNow_;
}

void RunLoop::schedule(double due, Task task) {
  // Empty tasks are dropped here, so `runOne` never calls an empty function.
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    // The sequence number breaks ties, so two tasks due at the same time run in posting order.
    items_.push(Item{due, nextSeq_++, std::move(task)});
  }
  // The notification comes after the lock is released. It wakes a `runUntil` that is waiting for
  // new work.
  wake_.notify_all();
}

void RunLoop::post(Task task) { schedule(now(), std::move(task)); }

// Going through `postAfter(0, ..., owner)` means the owner is checked when the task runs, not when
// it is posted.
void RunLoop::post(Task task, Owner owner) { postAfter(0, std::move(task), std::move(owner)); }

void RunLoop::postAfter(double seconds, Task task) {
  schedule(now() + std::max(0.0, seconds), std::move(task));
}

void RunLoop::postAfter(double seconds, Task task, Owner owner) {
  if (!task) return;
  postAfter(seconds, [task = std::move(task), owner = std::move(owner)] {
    if (owner.alive()) task();
  });
}

bool RunLoop::runOne(double limit) {
  expectMainLoopThread(this, "running the main run loop");
  Task task;
  double previous = 0;
  {
    std::lock_guard lock(mutex_);
    // The limit is inclusive: a task due exactly at `limit` runs.
    if (items_.empty() || items_.top().due > limit) return false;
    // priority_queue::top is const; the task is moved out just before the pop.
    Item& top = const_cast<Item&>(items_.top());
    task = std::move(top.task);
    double due = top.due;
    items_.pop();
    // Virtual time only moves forward. A task due at or before the current virtual time leaves it
    // unchanged and sets `previous` to -1, meaning no clock step.
    if (mode_ == Mode::Virtual && due > virtualNow_) {
      previous = virtualNow_;
      virtualNow_ = due;
    } else {
      previous = -1;
    }
  }
  if (previous >= 0 && mode_ == Mode::Virtual) {
    // Keep an installed manual wall clock in step with virtual time.
    if (auto manual = std::dynamic_pointer_cast<ManualClock>(Clock::shared())) {
      double now;
      {
        std::lock_guard lock(mutex_);
        now = virtualNow_;
      }
      manual->advance(now - previous);
    }
  }
  // The task runs without the lock held, so it can post or schedule on this loop without
  // deadlocking.
  task();
  return true;
}

std::size_t RunLoop::advance(double seconds) {
  if (mode_ == Mode::Real) {
    runFor(seconds);
    return 0;
  }
  double target;
  {
    std::lock_guard lock(mutex_);
    target = virtualNow_ + std::max(0.0, seconds);
  }
  std::size_t count = 0;
  while (runOne(target)) ++count;
  double previous;
  {
    std::lock_guard lock(mutex_);
    previous = virtualNow_;
    // Time then lands on the target even when the last task ran earlier. In the example above, the
    // clock moves the remaining 0.2 s.
    virtualNow_ = std::max(virtualNow_, target);
  }
  if (target > previous) {
    if (auto manual = std::dynamic_pointer_cast<ManualClock>(Clock::shared())) {
      manual->advance(target - previous);
    }
  }
  return count;
}

std::size_t RunLoop::runPending() {
  std::size_t count = 0;
  while (runOne(now())) ++count;
  return count;
}

void RunLoop::run() {
  {
    std::lock_guard lock(mutex_);
    // Clearing `stopped_` first means a `stop()` that came before `run()` is forgotten and does
    // not end this run.
    stopped_ = false;
  }
  runUntil(
      [this] {
        std::lock_guard lock(mutex_);
        return stopped_;
      },
      1e12);
}

void RunLoop::runFor(double seconds) {
  if (mode_ == Mode::Virtual) {
    advance(seconds);
    return;
  }
  double end = realNow() + std::max(0.0, seconds);
  // The extra second of timeout leaves room for `done()` to end the run rather than the timeout.
  runUntil([&] { return realNow() >= end; }, seconds + 1);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(std::min(timeoutSeconds, 1e9)));
  for (;;) {
    // `done()` is checked before each task, so a task that makes it true stops the tasks that
    // follow.
    while (!done() && runOne(now())) {
    }
    if (done()) return true;
    auto wakeAt = deadline;
    std::unique_lock lock(mutex_);
    // Only a Real loop wakes early for its next due item. A Virtual loop waits for a new post or
    // the 10 ms poll.
    if (mode_ == Mode::Real && !items_.empty()) {
      auto next = origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(items_.top().due));
      wakeAt = std::min(wakeAt, next);
    }
    // The deadline is checked only after `done()`, so work finished on the last pass still returns
    // true.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wake for new posts; poll now and then because done() may depend on other threads.
    wake_.wait_until(
        lock, std::min(wakeAt, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// A repeating timer's interval is at least 1e-4 s, so re-arming always moves its due time forward
// and an `advance` cannot fire it forever at one instant. A one-shot timer may use 0, and a
// negative one-shot interval becomes 0.
Timer::Timer(Owner owner, double interval, bool repeats, Callback callback)
    : owner_(std::move(owner)),
      interval_(std::max(interval, repeats ? 1e-4 : 0.0)),
      repeats_(repeats),
      callback_(std::move(callback)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(Owner owner, double interval, bool repeats,
                                             Callback callback) {
  return scheduledTimer(*RunLoop::main(), std::move(owner), interval, repeats, std::move(callback));
}

std::shared_ptr<Timer> Timer::scheduledTimer(RunLoop& loop, Owner owner, double interval,
                                             bool repeats, Callback callback) {
  expectMainLoopThread(&loop, "Timer::scheduledTimer");
  auto timer = std::make_shared<Timer>(std::move(owner), interval, repeats, std::move(callback));
  timer->loop_ = &loop;
  timer->arm(loop, loop.now() + timer->interval_);
  return timer;
}

void Timer::arm(RunLoop& loop, double due) {
  // The scheduled item owns the timer, so it lives while scheduled, as the system's does.
  auto self = shared_from_this();
  // `invalidate` increments `generation_`, so any item already queued with the old value does
  // nothing when it runs.
  std::uint64_t generation = generation_;
  loop.schedule(due, [self, generation, due, &loop] {
    if (!self->valid_ || self->generation_ != generation) return;
    if (!self->owner_.alive()) {
      self->invalidate();  // drops the callback and what it captured
      return;
    }
    if (self->repeats_) {
      // Next firing keeps the original rhythm even if this one ran late.
      self->arm(loop, due + self->interval_);
    } else {
      self->valid_ = false;
    }
    // The copy keeps the callback and its captures alive while it runs, even if the callback
    // invalidates the timer and clears `callback_`.
    auto callback = self->callback_;  // the callback may invalidate or drop the timer
    if (callback) callback(*self);
  });
}

void Timer::invalidate() {
  expectMainLoopThread(loop_, "Timer::invalidate");
  valid_ = false;
  ++generation_;
  // Clearing the callback releases what it captured as soon as the timer stops.
  callback_ = nullptr;
}

void Timer::fire() {
  expectMainLoopThread(loop_, "Timer::fire");
  if (!valid_) return;
  if (!owner_.alive()) {
    invalidate();
    return;
  }
  auto callback = callback_;
  // A one-shot timer is invalidated before its callback, so the callback sees `isValid()` as
  // false. Firing a repeating timer leaves its schedule unchanged.
  if (!repeats_) invalidate();
  if (callback) callback(*this);
}

}  // namespace pavona::platform
