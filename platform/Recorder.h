#pragma once

#include <mutex>

namespace pavona::platform {

/// Base of the system-service stand-ins that record what the product asked of them
/// (sharing, push, analytics, address book, URL opening). `Derived::State` holds the
/// record; every access takes the one lock, and tests clear it with `reset()`.
template <typename Derived>
class Recorder {
 public:
  /// Tests: forget everything recorded and every configured answer.
  static void reset() {
    std::lock_guard lock(mutex());
    state() = {};
  }

 protected:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static auto& state() {
    static typename Derived::State s;
    return s;
  }
};

}  // namespace pavona::platform
