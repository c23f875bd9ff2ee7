/*
 * Routes the static Clock::now and Clock::monotonicNow through one process-wide Shared<Clock>
 * holder, which is created on first use with a SystemClock factory. ManualClock guards both of its
 * times with one mutex, so a reader never sees advance halfway through.
 */
#include "platform/Clock.h"

#include <chrono>

#include "platform/Shared.h"

namespace pavona::platform {
namespace {

Shared<Clock>& instance() {
  static Shared<Clock> clock([] { return std::make_shared<SystemClock>(); });
  return clock;
}

}  // namespace

std::shared_ptr<Clock> Clock::shared() { return instance().shared(); }

std::shared_ptr<Clock> Clock::setShared(std::shared_ptr<Clock> clock) {
  return instance().replace(std::move(clock));
}

double Clock::now() { return shared()->wallTime(); }
double Clock::monotonicNow() { return shared()->monotonicTime(); }

double SystemClock::wallTime() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonicTime() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ManualClock::wallTime() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

double ManualClock::monotonicTime() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

void ManualClock::setWallTime(double secondsSince1970) {
  std::lock_guard lock(mutex_);
  wall_ = secondsSince1970;
}

void ManualClock::advance(double seconds) {
  // The negated test also rejects zero and NaN, which a plain `seconds <= 0` would let through;
  // advance(NaN) leaves both times unchanged.
  if (!(seconds > 0)) return;
  std::lock_guard lock(mutex_);
  wall_ += seconds;
  monotonic_ += seconds;
}

}  // namespace pavona::platform
