#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/WorkGroup.h"

namespace pavona::platform {

class DispatchQueue;

/// Work done as steps in order, each on a queue of its own or on the main loop, as tasks of a
/// work group: the group's owner stops the sequence between any two steps, and a step already
/// running is waited for. A step added while the sequence is idle is queued at once; one added
/// while steps are waiting or running, from any thread, is queued after the last of them ends,
/// so a step can never start ahead of, or outlive, what owns it.
class StepSequence {
 public:
  explicit StepSequence(WorkGroup group);
  StepSequence(const StepSequence&) = delete;
  StepSequence& operator=(const StepSequence&) = delete;

  /// Adds a step that runs on `queue` (on the main loop when null) once the steps before it
  /// have ended.
  void then(std::shared_ptr<DispatchQueue> queue, std::function<void()> work);
  /// Adds a step queued in its turn that the steps after it do not wait for (one on the main
  /// loop, say, while the next loads in the background). It belongs to the group all the same.
  void beside(std::shared_ptr<DispatchQueue> queue, std::function<void()> work);
  /// Whether no step waits or runs (one queued beside may still run).
  bool idle() const;
  /// How many of the steps waited for have ended.
  std::size_t ended() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pavona::platform
