#pragma once

#include <filesystem>

namespace pavona::platform {

/// An exclusive advisory lock on a folder for the object's life, between processes and
/// between threads alike (each lock opens the folder anew). Taking a second lock on the same
/// folder in the same thread waits for ever: never nest them. When the folder cannot be
/// locked, one line is logged and the holder goes on unlocked.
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
