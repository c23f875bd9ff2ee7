#pragma once

#include <memory>
#include <mutex>

namespace pavona::platform {

/// Wall time and monotonic time. The shared clock is the system clock unless a test installs
/// another (usually a ManualClock). Thread-safe.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Wall time: seconds since 1970-01-01 00:00:00 UTC, with fractions.
  virtual double wallTime() const = 0;
  /// Monotonic seconds from an arbitrary origin; only differences mean anything.
  virtual double monotonicTime() const = 0;

  /// The clock in use.
  static std::shared_ptr<Clock> shared();
  /// Installs a clock; null restores the system clock. Returns the previous one.
  static std::shared_ptr<Clock> setShared(std::shared_ptr<Clock> clock);
  /// Shorthands for shared()->wallTime() and shared()->monotonicTime().
  static double now();
  static double monotonicNow();
};

/// The real clocks (system_clock and steady_clock).
class SystemClock : public Clock {
 public:
  double wallTime() const override;
  double monotonicTime() const override;
};

/// A clock that moves only when told. Both times advance together. Thread-safe.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double wallTime = 1'500'000'000.0) : wall_(wallTime) {}
  double wallTime() const override;
  double monotonicTime() const override;
  /// Sets the wall time (the monotonic time is unaffected).
  void setWallTime(double secondsSince1970);
  /// Moves both clocks forward by `seconds` (negative values are ignored).
  void advance(double seconds);

 private:
  mutable std::mutex mutex_;
  double wall_;
  double monotonic_ = 0;
};

}  // namespace pavona::platform
