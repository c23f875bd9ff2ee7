#pragma once
// The engine's process-wide lock, for callers above the data layer that must keep a
// sequence of engine calls together (a search and the reading of all its candidates,
// a choose and the reading of what follows). Recursive: the search objects take it
// again inside, so holding it across their calls is safe.

#include <memory>

namespace pavona {

class KLEngineLock {
 public:
  /// Blocks until no other thread holds the engine.
  KLEngineLock();
  ~KLEngineLock();
  KLEngineLock(const KLEngineLock&) = delete;
  KLEngineLock& operator=(const KLEngineLock&) = delete;

  /// Tests: true when some thread, the caller included, holds the engine right
  /// now. Never blocks.
  static bool isHeld();

 private:
  struct Hold;
  std::unique_ptr<Hold> hold_;
};

}  // namespace pavona
