#pragma once

#include <mutex>
#include <vector>

namespace pavona::platform {

/// Plays system sounds by id (1104 is the key click, 4095 the vibration). Nothing sounds:
/// every request is recorded for tests to read. Thread-safe.
class SystemSound {
 public:
  static constexpr unsigned kVibrate = 4095;
  static void play(unsigned soundId) {
    std::lock_guard lock(mutex());
    played().push_back(soundId);
  }
  static void vibrate() { play(kVibrate); }
  static std::vector<unsigned> playedSounds() {
    std::lock_guard lock(mutex());
    return played();
  }
  static void reset() {
    std::lock_guard lock(mutex());
    played().clear();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<unsigned>& played() {
    static std::vector<unsigned> p;
    return p;
  }
};

}  // namespace pavona::platform
