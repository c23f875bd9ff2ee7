#include "keyboard/data/KLEngineLock.h"

#include <future>

#include "engine/im.h"

namespace pavona {

struct KLEngineLock::Hold {
  engine::ImLock lock;
};

KLEngineLock::KLEngineLock() : hold_(std::make_unique<Hold>()) {}

KLEngineLock::~KLEngineLock() = default;

bool KLEngineLock::isHeld() {
  // Asked from a fresh thread: the mutex is recursive, so the caller's own hold
  // would not show to a try from the caller.
  return std::async(std::launch::async,
                    [] {
                      auto& mutex = engine::engine_mutex();
                      if (!mutex.try_lock()) return true;
                      mutex.unlock();
                      return false;
                    })
      .get();
}

}  // namespace pavona
