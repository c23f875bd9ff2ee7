#pragma once

#include <functional>
#include <memory>

namespace pavona::platform {

class DispatchQueue;

/// Background work that belongs to one owner. Every task queued through the group checks, as
/// it starts, that the group still runs; stop() drops what has not started and waits for what
/// runs on other threads. The owner stops its group before it goes (OwnedWork does it when it
/// is destroyed), so nothing it queued touches its objects, its home or the bundle after that.
/// A WorkGroup is a handle: copies share the group, so a task may queue the next one through
/// the copy it captured, from any thread.
class WorkGroup {
 public:
  WorkGroup();

  /// Queues `task` on `queue`. False when it was refused: the group has stopped, or the
  /// queue is closed (the program ends).
  bool async(DispatchQueue& queue, std::function<void()> task) const;
  /// Posts `task` to the main run loop.
  void post(std::function<void()> task) const;
  /// `task` as a task of the group, for a queue of the caller's own.
  std::function<void()> wrap(std::function<void()> task) const;

  /// Stops the group: no task of it starts from now on, and this waits for those running on
  /// other threads (not for one of the calling thread: a task may stop its own group).
  /// Idempotent.
  void stop() const;
  bool stopped() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// The group an owner keeps as a member: stopped when the member is destroyed, so an owner
/// cannot forget it. Keep it after (below) the members the work uses, or stop it at the top
/// of the owner's destructor.
class OwnedWork {
 public:
  OwnedWork() = default;
  ~OwnedWork() { group_.stop(); }
  OwnedWork(const OwnedWork&) = delete;
  OwnedWork& operator=(const OwnedWork&) = delete;

  const WorkGroup& group() const { return group_; }
  void stop() const { group_.stop(); }

 private:
  WorkGroup group_;
};

}  // namespace pavona::platform
