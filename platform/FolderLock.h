#pragma once

#include <filesystem>

namespace pavona::platform {

/// An exclusive advisory lock on a folder for the object's life, between processes and
/// between threads alike (each lock opens the folder anew). It waits two seconds at most for
/// another holder: one stopped or hung while it holds the lock must not hold every other
/// program. Past that, one line says so (once for each folder) and `heldElsewhere()` is true:
/// the caller then writes nothing whole that the holder may replace on its return, and keeps
/// its changes; until the lock is taken again, later holders of that folder do not wait. A
/// folder that cannot be locked at all leaves its holder unlocked. Never nest two locks of one
/// folder in one thread: the inner one would find it held.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  /// Whether the lock is taken.
  bool locked() const { return locked_; }
  /// Whether another holder kept it past the wait (now or at an earlier lock of the folder).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
  bool heldElsewhere_ = false;
};

}  // namespace pavona::platform
