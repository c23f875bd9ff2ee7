#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// A posted notification: its name, an optional object (the sender or a value; empty when
/// none) and optional extra values.
struct Notification {
  std::string name;
  std::any object;
  PlistValue::Dictionary userInfo;
};

/// Removes its observer when destroyed (or on reset()). Move-only; may outlive the center.
class [[nodiscard]] ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept : remove_(std::move(other.remove_)) {
    other.remove_ = nullptr;
  }
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::move(other.remove_);
      other.remove_ = nullptr;
    }
    return *this;
  }
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  /// Stops observing now; afterwards the callback is never called again on this thread.
  void reset() {
    if (remove_) {
      auto remove = std::move(remove_);
      remove_ = nullptr;
      remove();
    }
  }
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  friend class NotificationCenter;
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  std::function<void()> remove_;
};

/// Delivers notifications by name, synchronously on the posting thread, to the observers
/// registered when the post starts, in registration order. An observer removed during a
/// delivery is not called after its removal. Thread-safe.
class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();

  static NotificationCenter& defaultCenter();

  /// Observes `name`; keep the token as long as the observer should hear.
  [[nodiscard]] ObserverToken addObserver(std::string_view name, Callback callback);
  void post(std::string_view name, std::any object = {}, PlistValue::Dictionary userInfo = {});
  /// Number of observers of `name` (for tests).
  std::size_t observerCount(std::string_view name) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pavona::platform
