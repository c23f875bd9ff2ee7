#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Tracked.h"

namespace pavona::platform {

/// A queue of background work on real threads. A serial queue (one thread) runs its tasks one
/// at a time in order; the global queue runs several at once. Results go back to the main
/// thread with mainAsync (RunLoop::main()->post with an owner).
///
/// Manual mode (for tests): tasks are only stored; the test runs them with runNext/runAt/runAll
/// on its own thread, in whatever order it wants to check. Threads start on first use.
/// A task that throws is caught and logged; the queue carries on.
class DispatchQueue {
 public:
  using Task = std::function<void()>;

  /// `threads` = 1 gives a serial queue.
  explicit DispatchQueue(std::string label, std::size_t threads = 1);
  /// Runs what is still queued, then joins the threads (manual mode: drops it).
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  /// The shared concurrent background queue.
  static std::shared_ptr<DispatchQueue> global();
  /// Installs a replacement (e.g. a manual one); null restores a fresh default.
  static std::shared_ptr<DispatchQueue> setGlobal(std::shared_ptr<DispatchQueue> queue);
  /// Hands `task` to the main run loop; skipped there if `owner` has gone by then. Build the
  /// owner on the main thread, before the work is queued.
  static void mainAsync(std::function<void()> task, Owner owner);

  const std::string& label() const;

  /// Queues `task`. False when the queue is closed (the program ends): the task is dropped
  /// unrun, and the caller does the work itself or gives it up.
  bool async(Task task);
  /// Runs `task` on the queue and waits for it (after the tasks queued before it on a serial
  /// queue). Called from the queue's own thread, or in manual mode, it runs inline instead of
  /// deadlocking (manual mode first runs what is queued, to keep the order). False, without
  /// running it, when the queue is closed.
  bool sync(Task task);
  /// Blocks until everything queued so far has run (not in manual mode).
  void waitUntilIdle();
  /// Blocks until every queue alive in the process is idle (manual ones count as idle), or
  /// `timeoutSeconds` pass; returns whether all were idle. The simulator and the end-to-end
  /// tests use it to let a keystroke's background search finish before they look.
  static bool waitUntilAllIdle(double timeoutSeconds = 10);

  /// The end of a program, before its statics go: first says that the program ends (ending()
  /// turns true, so work that waits on the outside world stops), then lets every queue alive
  /// in the process finish what it holds (awaited queues; the others drop what has not
  /// started and are given `unawaitedSeconds` for what runs), for at most `timeoutSeconds`,
  /// then ends their threads. From then on every queue, and one made afterwards, refuses new
  /// work (async and sync return false), so no worker runs while statics are destroyed and
  /// no task runs beside another of its serial queue. Manual queues keep what they hold.
  /// Call it from the main thread once the owners of background work have gone. Unawaited work
  /// stops within a tenth of a second once told; its bound is only for a starved machine.
  static void closeAll(double timeoutSeconds = 10, double unawaitedSeconds = 5);
  /// Whether closeAll has begun: the program ends, and exchanges with the outside world are
  /// no longer wanted.
  static bool ending();

  /// Whether waitUntilAllIdle and closeAll wait for this queue (yes by default). Work that
  /// waits on the outside world, such as network exchanges, is not waited for: a slow server
  /// would hold every caller. Such work asks ending() and stops when the program ends.
  void setAwaited(bool awaited);

  void setManual(bool manual);
  bool isManual() const;
  std::size_t pendingCount() const;
  /// Manual mode: runs the oldest stored task on the caller's thread. False if none.
  bool runNext();
  /// Manual mode: runs the stored task at `index` (0 = oldest). False if out of range.
  bool runAt(std::size_t index);
  /// Manual mode: runs stored tasks (including ones they add) until none is left.
  std::size_t runAll();

 private:
  struct State;
  // Shared with the worker threads, so a queue released from inside its own task stays sound.
  std::shared_ptr<State> state_;
};

/// Runs an initialiser once. A failed attempt (returning false) lets a later call try again;
/// concurrent callers wait for the attempt in progress; an exception counts as a failure.
/// `init` must not call perform on the same object. Thread-safe.
class DispatchOnce {
 public:
  /// Returns true once an attempt has succeeded (now or earlier).
  bool perform(const std::function<bool()>& init);
  bool done() const;

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
};

}  // namespace pavona::platform
