#include "platform/StepSequence.h"

#include <deque>
#include <mutex>

#include "platform/DispatchQueue.h"

namespace pavona::platform {

struct StepSequence::State {
  struct Step {
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> work;
    bool beside = false;
  };
  explicit State(WorkGroup group) : group(std::move(group)) {}

  WorkGroup group;
  mutable std::mutex mutex;
  std::deque<Step> steps;
  bool busy = false;  // a step was queued and has not ended
  std::size_t ended = 0;

  void dispatch(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> task) {
    if (queue) {
      group.async(*queue, std::move(task));
    } else {
      group.post(std::move(task));
    }
  }

  // Queues the steps up to and including the next one that is waited for.
  static void stepEnded(const std::shared_ptr<State>& self) {
    {
      std::lock_guard lock(self->mutex);
      ++self->ended;
    }
    startNext(self);
  }

  static void startNext(const std::shared_ptr<State>& self) {
    for (;;) {
      Step step;
      {
        std::lock_guard lock(self->mutex);
        if (self->steps.empty()) {
          self->busy = false;
          return;
        }
        step = std::move(self->steps.front());
        self->steps.pop_front();
      }
      if (step.beside) {
        self->dispatch(step.queue, std::move(step.work));
        continue;
      }
      // A step that never runs (its group stopped) leaves the sequence busy: nothing after it
      // is wanted either.
      self->dispatch(step.queue, [self, work = std::move(step.work)] {
        try {
          work();
        } catch (...) {
          stepEnded(self);  // the queue logs the failure; the steps after it still run
          throw;
        }
        stepEnded(self);
      });
      return;
    }
  }

  static void add(const std::shared_ptr<State>& self, Step step) {
    {
      std::lock_guard lock(self->mutex);
      self->steps.push_back(std::move(step));
      if (self->busy) return;
      self->busy = true;
    }
    startNext(self);
  }
};

StepSequence::StepSequence(WorkGroup group) : state_(std::make_shared<State>(std::move(group))) {}

void StepSequence::then(std::shared_ptr<DispatchQueue> queue, std::function<void()> work) {
  State::add(state_, {std::move(queue), std::move(work), false});
}

void StepSequence::beside(std::shared_ptr<DispatchQueue> queue, std::function<void()> work) {
  State::add(state_, {std::move(queue), std::move(work), true});
}

bool StepSequence::idle() const {
  std::lock_guard lock(state_->mutex);
  return !state_->busy;
}

std::size_t StepSequence::ended() const {
  std::lock_guard lock(state_->mutex);
  return state_->ended;
}

}  // namespace pavona::platform
