#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace pavona::platform {

/// The one replaceable instance behind a process-wide accessor (`Clock::shared`,
/// `KLResourceManager::sharedManager`, ...): made by `make` on the first call, from any
/// thread (concurrent first callers wait for the one making it), and replaced by tests.
/// Keep it in a function-local static of the accessor, so that it exists before first use.
template <typename T>
class Shared {
 public:
  using Factory = std::function<std::shared_ptr<T>()>;

  Shared() : make_([] { return std::make_shared<T>(); }) {}
  explicit Shared(Factory make) : make_(std::move(make)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  /// The instance, made on the first call. `make` must not ask for this same instance.
  std::shared_ptr<T> shared() {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = make_();
    return instance_;
  }
  /// The instance if it has been made, else null; never makes one.
  std::shared_ptr<T> peek() const {
    std::lock_guard lock(mutex_);
    return instance_;
  }
  /// Tests: installs `instance`; nullptr makes the next shared() call make a fresh one.
  /// Returns the previous instance (null when none was made).
  std::shared_ptr<T> replace(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex_);
    std::swap(instance_, instance);
    return instance;
  }

 private:
  Factory make_;
  mutable std::mutex mutex_;
  std::shared_ptr<T> instance_;
};

}  // namespace pavona::platform
