/*
 * Runs queued tasks on worker threads that each queue starts on first use, with all per-queue data
 * in a shared State that the workers keep alive through their own shared_ptr. Each queue registers
 * a weak pointer to its State in a process-wide registry, which waitUntilAllIdle and closeAll walk
 * to wait on each queue's idle condition. A thread-local marker records whose task is running on a
 * thread, so sync and the global waits run inline or skip a queue instead of blocking on it.
 * Manual mode keeps workers from taking tasks and lets the caller run them with runAt.
 * DispatchOnce holds a mutex across an initialiser and lets a later call retry after a failure.
 */
#include "platform/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Shared.h"

namespace pavona::platform {

struct DispatchQueue::State {
  std::string label;
  std::size_t threadCount = 1;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Task> tasks;
  // Tasks popped by a worker and not yet finished; idle needs both this at zero and an empty
  // deque, since a popped task is no longer in the deque.
  std::size_t running = 0;
  bool manual = false;
  bool awaited = true;
  // Workers still drain the deque after this is set and return only once it is empty or the queue
  // is manual.
  bool stopping = false;
  bool closed = false;  // closeAll: new tasks are refused
  std::vector<std::thread> threads;

  void startThreadsLocked(const std::shared_ptr<State>& self);
  void workerLoop();
  void runGuarded(Task& task);
};

namespace {

Shared<DispatchQueue>& globalInstance() {
  static Shared<DispatchQueue> queue([] { return std::make_shared<DispatchQueue>("global", 4); });
  return queue;
}

// The State whose task runs on this thread, or null; runGuarded saves and restores it, so a task
// run inline from another queue's task puts back the outer marker.
thread_local const void* currentQueue = nullptr;

// Every queue's state, for waitUntilAllIdle.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<void>> states;  // DispatchQueue::State, private to the class
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: queues may outlive static destruction
  return *r;
}

// Every queue's state alive now, each kept alive while the caller looks at it.
template <class State>
std::vector<std::shared_ptr<State>> liveStates() {
  std::vector<std::shared_ptr<State>> states;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& weak : r.states) {
    // The constructor is the only code that adds to the registry, and it pushes only State
    // pointers, so the cast from void matches.
    if (auto state = weak.lock()) states.push_back(std::static_pointer_cast<State>(state));
  }
  return states;
}

std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

// Set by closeAll: a queue made afterwards starts closed.
std::atomic<bool> allClosed{false};
// Set as closeAll begins: work that waits on the outside world stops.
std::atomic<bool> programEnding{false};

}  // namespace

DispatchQueue::DispatchQueue(std::string label, std::size_t threads)
    : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  state_->threadCount = threads == 0 ? 1 : threads;
  // A queue made after closeAll starts closed, so its async refuses tasks.
  state_->closed = allClosed;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Pruning expired entries on each registration keeps the vector from growing with queues already
  // destroyed.
  std::erase_if(r.states, [](const auto& weak) { return weak.expired(); });
  r.states.push_back(state_);
}

DispatchQueue::~DispatchQueue() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    // Threads are taken out under the lock and joined outside it, since workers need the mutex to
    // drain what is still queued.
    threads.swap(state_->threads);
  }
  state_->wake.notify_all();
  for (auto& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // released from inside its own task: the thread drains and ends by itself
    } else {
      t.join();
    }
  }
}

const std::string& DispatchQueue::label() const { return state_->label; }

std::shared_ptr<DispatchQueue> DispatchQueue::global() { return globalInstance().shared(); }

std::shared_ptr<DispatchQueue> DispatchQueue::setGlobal(std::shared_ptr<DispatchQueue> queue) {
  return globalInstance().replace(std::move(queue));
}

void DispatchQueue::mainAsync(std::function<void()> task, Owner owner) {
  RunLoop::main()->post(std::move(task), std::move(owner));
}

void DispatchQueue::State::startThreadsLocked(const std::shared_ptr<State>& self) {
  // Nothing starts in manual mode or once stopping; non-empty threads means they already run. Each
  // thread holds `self`, so the State outlives the DispatchQueue while a worker runs.
  if (manual || !threads.empty() || stopping) return;
  for (std::size_t i = 0; i < threadCount; ++i) {
    threads.emplace_back([self] { self->workerLoop(); });
  }
}

void DispatchQueue::State::runGuarded(Task& task) {
  const void* outer = currentQueue;
  currentQueue = this;
  try {
    task();
  } catch (const std::exception& e) {
    Log::error("dispatch", label + ": task failed: " + e.what());
  } catch (...) {
    Log::error("dispatch", label + ": task failed");
  }
  currentQueue = outer;
}

void DispatchQueue::State::workerLoop() {
  std::unique_lock lock(mutex);
  for (;;) {
    // In manual mode the predicate holds only when stopping, so workers sleep while the test runs
    // tasks itself; setManual notifies wake to release them.
    wake.wait(lock, [this] { return stopping || (!manual && !tasks.empty()); });
    if (manual || tasks.empty()) {
      if (stopping) return;
      continue;
    }
    Task task = std::move(tasks.front());
    tasks.pop_front();
    // Counted before unlocking, so an idle waiter never sees an empty deque and zero running while
    // this task is still to run.
    ++running;
    lock.unlock();
    runGuarded(task);
    task = nullptr;  // release what it captured before taking the lock again
    lock.lock();
    --running;
    if (tasks.empty() && running == 0) idle.notify_all();
  }
}

bool DispatchQueue::async(Task task) {
  // An empty function counts as queued without being stored, so workers never call a null Task.
  if (!task) return true;
  {
    std::lock_guard lock(state_->mutex);
    // Manual queues still accept tasks after closeAll, which leaves them holding their work.
    if (state_->closed && !state_->manual) return false;
    state_->tasks.push_back(std::move(task));
    state_->startThreadsLocked(state_);
  }
  state_->wake.notify_one();
  return true;
}

bool DispatchQueue::sync(Task task) {
  if (!task) return true;
  // Called from this queue's own task: waiting would block the thread that must run it.
  if (currentQueue == state_.get()) {
    state_->runGuarded(task);
    return true;
  }
  if (isManual()) {
    // Running what is stored first keeps the order the queue would have given.
    runAll();
    state_->runGuarded(task);
    return true;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool finished = false;
  // The flag, mutex and task are captured by reference from this frame; the wait below keeps them
  // alive until the task has set finished.
  const bool queued = async([&] {
    state_->runGuarded(task);
    std::lock_guard lock(doneMutex);
    finished = true;
    doneCv.notify_all();
  });
  if (!queued) return false;
  std::unique_lock lock(doneMutex);
  doneCv.wait(lock, [&] { return finished; });
  return true;
}

void DispatchQueue::waitUntilIdle() {
  std::unique_lock lock(state_->mutex);
  // Manual queues count as idle, so nobody blocks on tasks only the test will run; setManual
  // notifies idle for that reason.
  state_->idle.wait(
      lock, [this] { return state_->manual || (state_->tasks.empty() && state_->running == 0); });
}

bool DispatchQueue::waitUntilAllIdle(double timeoutSeconds) {
  const auto states = liveStates<State>();
  const auto deadline = deadlineAfter(timeoutSeconds);
  bool all = true;
  for (const auto& state : states) {
    if (currentQueue == state.get()) continue;  // asked from one of its own tasks
    std::unique_lock lock(state->mutex);
    if (!state->awaited) continue;
    // Every queue shares one deadline, so the total wait stays within timeoutSeconds; a timeout on
    // one queue makes the result false, yet the later queues are still waited on.
    all = state->idle.wait_until(lock, deadline, [&] {
      return state->manual || state->stopping || (state->tasks.empty() && state->running == 0);
    }) && all;
  }
  return all;
}

bool DispatchQueue::ending() { return programEnding; }

void DispatchQueue::closeAll(double timeoutSeconds, double unawaitedSeconds) {
  programEnding = true;
  const auto states = liveStates<State>();
  const auto deadline = deadlineAfter(timeoutSeconds);
  // With the defaults 10 and 5, unawaited queues get at most 5 seconds from now; a timeoutSeconds
  // of 2 caps both bounds at 2.
  const auto unawaitedDeadline = std::min(deadline, deadlineAfter(unawaitedSeconds));
  // First every queue finishes (or drops) its work, again while a task of one hands work to
  // another that was idle; then the threads end. Unawaited work was told that the program
  // ends and stops within a moment: it is given a short bound of its own.
  for (bool again = true; again && std::chrono::steady_clock::now() < deadline;) {
    // A pass in which no queue had to be waited on ends the loop; any wait asks for another pass,
    // as the awaited task may have queued work on a queue already checked.
    again = false;
    for (const auto& state : states) {
      if (currentQueue == state.get()) continue;
      std::unique_lock lock(state->mutex);
      if (state->manual) continue;
      // Unawaited queues lose their unstarted tasks on every pass; only what already runs is
      // waited for.
      if (!state->awaited) state->tasks.clear();
      if (state->tasks.empty() && state->running == 0) continue;
      if (!state->awaited && std::chrono::steady_clock::now() >= unawaitedDeadline) continue;
      again = true;
      state->idle.wait_until(lock, state->awaited ? deadline : unawaitedDeadline,
                             [&] { return state->tasks.empty() && state->running == 0; });
    }
  }
  // Set before closing each queue, so a queue constructed during the loop below also starts
  // closed.
  allClosed = true;
  for (const auto& state : states) {
    std::vector<std::thread> threads;
    bool busy = false;
    {
      std::lock_guard lock(state->mutex);
      if (state->manual) continue;
      state->closed = true;
      // A queue still busy is closed but neither stopped nor joined, so its threads can finish
      // what they hold.
      busy = !state->tasks.empty() || state->running > 0;
      if (!busy) {
        state->stopping = true;
        threads.swap(state->threads);
      }
    }
    state->wake.notify_all();
    if (busy) Log::warning("dispatch", state->label + ": still busy as the program ends");
    for (auto& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }
}

void DispatchQueue::setAwaited(bool awaited) {
  std::lock_guard lock(state_->mutex);
  state_->awaited = awaited;
}

void DispatchQueue::setManual(bool manual) {
  {
    std::lock_guard lock(state_->mutex);
    state_->manual = manual;
    // Tasks stored while in manual mode had no thread to start; leaving it starts them here.
    if (!manual && !state_->tasks.empty()) state_->startThreadsLocked(state_);
  }
  state_->wake.notify_all();
  state_->idle.notify_all();
}

bool DispatchQueue::isManual() const {
  std::lock_guard lock(state_->mutex);
  return state_->manual;
}

std::size_t DispatchQueue::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->tasks.size();
}

bool DispatchQueue::runAt(std::size_t index) {
  Task task;
  {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->tasks.size()) return false;
    task = std::move(state_->tasks[index]);
    state_->tasks.erase(state_->tasks.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Run outside the lock so the task may queue more work here; runAll picks that up on its next
  // call.
  state_->runGuarded(task);
  return true;
}

bool DispatchQueue::runNext() { return runAt(0); }

std::size_t DispatchQueue::runAll() {
  // runNext reads the deque afresh each time, so tasks added by earlier tasks are run and counted
  // too.
  std::size_t count = 0;
  while (runNext()) ++count;
  return count;
}

bool DispatchOnce::perform(const std::function<bool()>& init) {
  // The lock is held across init, so concurrent callers wait for this attempt; std::mutex is not
  // recursive, hence init must not call perform on this object.
  std::lock_guard lock(mutex_);
  if (done_) return true;
  if (!init) return false;
  try {
    // A false result leaves done_ false, so the next call tries again.
    done_ = init();
  } catch (...) {
    Log::error("dispatch", "initialiser failed");
    done_ = false;
  }
  return done_;
}

bool DispatchOnce::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

}  // namespace pavona::platform
