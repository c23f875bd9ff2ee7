#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

#include "platform/Tracked.h"

namespace pavona::platform {

class Timer;

/// The main thread's run loop: posted work, delayed work and timers run here, one at a time,
/// in due-time order (ties in posting order).
///
/// A Virtual loop (the default; used by tests) never waits: time moves only through
/// advance(seconds), which fires everything that falls due on the way, each at its own due
/// time. If the shared Clock is a ManualClock it is moved along, so wall time follows.
/// A Real loop runs on the steady clock: run()/runFor()/runUntil() wait for and run due work.
///
/// post and postAfter may be called from any thread; running the loop is for one thread only
/// (for the main loop, the main thread: debug builds check).
class RunLoop {
 public:
  using Task = std::function<void()>;
  enum class Mode { Virtual, Real };

  explicit RunLoop(Mode mode = Mode::Virtual);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  /// The main run loop (a Virtual one until a program installs a Real one).
  static std::shared_ptr<RunLoop> main();
  /// Installs a main loop; null installs a fresh Virtual one. Returns the previous one.
  static std::shared_ptr<RunLoop> setMain(std::shared_ptr<RunLoop> loop);

  Mode mode() const { return mode_; }
  /// The loop's time in seconds: virtual seconds since creation, or steady-clock seconds.
  double now() const;

  /// Runs `task` on the loop as soon as it next runs.
  void post(Task task);
  /// Same, but skipped when `owner` has gone by the time it would run (a dead view's update).
  /// This is how a background result reaches a view or controller: build the Owner on the
  /// main thread before the work leaves it, and post from the background with it.
  void post(Task task, Owner owner);
  /// Runs `task` once `seconds` have passed (negative counts as 0).
  void postAfter(double seconds, Task task);
  /// Same, but skipped when `owner` has gone by then.
  void postAfter(double seconds, Task task, Owner owner);

  /// Virtual loops: moves time forward by `seconds`, running everything due on the way,
  /// including work that the work itself schedules inside the window. Returns the count run.
  /// On a Real loop it runs for that long, like runFor.
  std::size_t advance(double seconds);
  /// Runs what is due now (posted work included) without moving time. Returns the count run.
  std::size_t runPending();

  /// Real loops: runs until stop() is called (from a task or another thread).
  void run();
  /// Runs work for `seconds` of real time (a Virtual loop advances instead).
  void runFor(double seconds);
  /// Runs due work until `done()` is true or `timeoutSeconds` of real time pass; also on a
  /// Virtual loop, where it waits for posts from other threads without moving virtual time
  /// (tests use it to wait for background queues). Returns done().
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10);
  void stop();

  /// Number of items waiting (timers included).
  std::size_t pendingCount() const;

 private:
  friend class Timer;
  struct Item {
    double due;
    std::uint64_t seq;
    Task task;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };

  void schedule(double due, Task task);
  // Runs one item due at or before `limit`, if any; true if one ran.
  bool runOne(double limit);
  double realNow() const;

  const Mode mode_;
  const std::chrono::steady_clock::time_point origin_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> items_;
  std::uint64_t nextSeq_ = 0;
  double virtualNow_ = 0;
  bool stopped_ = false;
};

/// A repeating or one-shot timer on a run loop. The loop keeps a scheduled timer alive until it
/// is invalidated (a one-shot timer invalidates itself after firing) or its owner goes, so
/// dropping the returned pointer does not stop it: call invalidate(), or let the owner go.
/// Main-thread use only (debug builds check, for timers of the main loop).
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  /// Schedules on the main run loop: first fire after `interval` seconds, then every
  /// `interval` seconds while `repeats` (intervals below 0.1 ms count as 0.1 ms). Once
  /// `owner` has gone the timer invalidates itself instead of firing.
  static std::shared_ptr<Timer> scheduledTimer(Owner owner, double interval, bool repeats,
                                               Callback callback);
  static std::shared_ptr<Timer> scheduledTimer(RunLoop& loop, Owner owner, double interval,
                                               bool repeats, Callback callback);

  /// Stops the timer for good; safe to call from its own callback and more than once.
  void invalidate();
  bool isValid() const { return valid_; }
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  /// Fires now, out of schedule; a one-shot timer is invalidated by it.
  void fire();

  Timer(Owner owner, double interval, bool repeats, Callback callback);

 private:
  void arm(RunLoop& loop, double due);

  Owner owner_;
  const RunLoop* loop_ = nullptr;  // where it was scheduled; only compared, never followed
  double interval_;
  bool repeats_;
  Callback callback_;
  bool valid_ = true;
  std::uint64_t generation_ = 0;  // stale scheduled firings check this
};

}  // namespace pavona::platform
