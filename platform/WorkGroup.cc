/*
 * Gates the group's tasks on a shared stop flag and records them while they run, so that stop()
 * can wait for them. wrap() builds the closure that both async and post queue. Under the mutex it
 * checks the flag and records its thread, then runs the task. On exit, even by an exception, it
 * erases that entry and wakes stop().
 */
#include "platform/WorkGroup.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"

namespace pavona::platform {

struct WorkGroup::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool stopped = false;
  std::vector<std::thread::id> running;  // one entry per task of the group running now
};

WorkGroup::WorkGroup() : state_(std::make_shared<State>()) {}

std::function<void()> WorkGroup::wrap(std::function<void()> task) const {
  return [state = state_, task = std::move(task)] {
    const std::thread::id self = std::this_thread::get_id();
    {
      std::lock_guard lock(state->mutex);
      if (state->stopped) return;
      state->running.push_back(self);
    }
    // A scope guard: the entry is erased even when task() throws, since a leftover entry would
    // keep stop() waiting forever.
    struct Ended {
      State& state;
      std::thread::id self;
      ~Ended() {
        std::lock_guard lock(state.mutex);
        state.running.erase(std::find(state.running.begin(), state.running.end(), self));
        state.ended.notify_all();
      }
    } ended{*state, self};
    task();
  };
}

bool WorkGroup::async(DispatchQueue& queue, std::function<void()> task) const {
  if (stopped()) return false;
  return queue.async(wrap(std::move(task)));
}

void WorkGroup::post(std::function<void()> task) const {
  RunLoop::main()->post(wrap(std::move(task)));
}

void WorkGroup::stop() const {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(state_->mutex);
  state_->stopped = true;
  // Waits until every running entry belongs to the calling thread, so a task that stops its own
  // group does not wait for itself.
  state_->ended.wait(lock, [&] {
    return std::all_of(state_->running.begin(), state_->running.end(),
                       [&](std::thread::id id) { return id == self; });
  });
}

bool WorkGroup::stopped() const {
  std::lock_guard lock(state_->mutex);
  return state_->stopped;
}

}  // namespace pavona::platform
