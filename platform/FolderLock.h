#pragma once

#include <filesystem>

namespace pavona::platform {

/// An exclusive advisory lock on a folder for the object's life, between processes and
/// between threads alike (each lock opens the folder anew). It waits two seconds at most for
/// another holder: one stopped or hung while it holds the lock must not hold every other
/// program. Past that, one line says so (once for each folder) and the holder goes on
/// unlocked, as it does when the folder cannot be locked at all; until the lock is taken
/// again, later holders of that folder do not wait. Never nest two locks of one folder in one
/// thread: the inner one would wait its two seconds and go on unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace pavona::platform
