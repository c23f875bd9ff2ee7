#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/FileManager.h"

namespace pavona::platform {

/// A file as it was last read, and a cheap test (one stat) of whether it has changed since:
/// replaced by another writer's rename, rewritten in place or removed. The snapshot keeps
/// the file it read open, so the system cannot hand that file's identity to a new file while
/// we still compare against it. Not thread-safe: its owner serialises the calls.
class FileSnapshot {
 public:
  enum class Read { Missing, Unreadable, Bytes };

  explicit FileSnapshot(std::filesystem::path path) : path_(std::move(path)) {}
  ~FileSnapshot();
  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;

  /// True when the file differs from the last read (always true before the first).
  bool changed() const;
  /// Reads the file as it is now into `bytes` and remembers it.
  Read read(std::string& bytes);
  /// Remembers the file as it is now without reading it, e.g. right after writing it.
  void adopt();
  /// Forgets what was read: the next changed() is true.
  void invalidate();
  /// Which file the last read found, or nothing when it found none or could not read it.
  std::optional<FileIdentity> identity() const;

 private:
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // nanoseconds
    long long changed = 0;   // nanoseconds (status change)
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const struct stat& st);
  // The file opened and stamped; -1 when it is missing (stamp: missing), -2 on an error.
  int openNow(Stamp& stamp);
  void hold(int fd, const Stamp& stamp);

  std::filesystem::path path_;
  int fd_ = -1;
  std::optional<Stamp> stamp_;
};

}  // namespace pavona::platform
