#pragma once

#include <memory>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace pavona::platform {

/// For tests: a fresh virtual main run loop and a manual shared clock for the object's
/// lifetime; advance() moves both. The previous loop and clock come back afterwards.
class VirtualTime {
 public:
  explicit VirtualTime(double wallTime = 1'500'000'000.0)
      : loop_(std::make_shared<RunLoop>(RunLoop::Mode::Virtual)),
        clock_(std::make_shared<ManualClock>(wallTime)),
        previousLoop_(RunLoop::setMain(loop_)),
        previousClock_(Clock::setShared(clock_)) {}
  ~VirtualTime() {
    RunLoop::setMain(previousLoop_);
    Clock::setShared(previousClock_);
  }
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;

  /// Fires everything due within `seconds`; the wall clock moves along. Returns the count run.
  std::size_t advance(double seconds) { return loop_->advance(seconds); }
  /// Runs posted work that is due now.
  std::size_t runPending() { return loop_->runPending(); }
  RunLoop& loop() { return *loop_; }
  ManualClock& clock() { return *clock_; }

 private:
  std::shared_ptr<RunLoop> loop_;
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<RunLoop> previousLoop_;
  std::shared_ptr<Clock> previousClock_;
};

}  // namespace pavona::platform
