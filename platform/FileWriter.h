#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pavona::platform {

/// The one way a file of the home is written: into its temporary beside it, created afresh
/// (O_CREAT | O_EXCL | O_NOFOLLOW, so nothing that stands at the temporary's name is followed
/// or written through), synced, then renamed over the file. A leftover temporary (of a killed
/// writer, or a link planted there) is removed first, without following it; a temporary
/// another writer still writes is waited for, never taken: two seconds at most (HomeLock's
/// wait), and past that (its writer stopped or hung) or where something that cannot be removed
/// stands at the name (a folder) the write goes through a temporary of its own beside it,
/// "<temporary>.<pid>.<n>", the next free such name, as do later writes of that file until its
/// temporary is free again (nothing waits without end, and no write is lost). Temporaries of
/// that form that no live writer holds (a killed writer's) are cleared by the next write. The
/// file's own name is replaced by the rename, never written through: a link there is replaced, not
/// followed. A crash leaves the old file or the new one, never a torn one. Not thread-safe per
/// object.
class FileWriter {
 public:
  using Path = std::filesystem::path;

  /// Creates the temporary (and the target's missing parents); see ok().
  FileWriter(Path target, Path temporary);
  /// Removes the temporary unless committed.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Whether the temporary is open and every write so far succeeded.
  bool ok() const { return fd_ >= 0 && error_.empty(); }
  /// Why it failed ("cannot create …: reason"), empty while ok().
  const std::string& error() const { return error_; }
  /// Appends bytes to the temporary; false (remembered) on failure.
  bool write(const void* data, std::size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  /// Syncs, closes and renames the temporary over the target. False (the temporary removed,
  /// the target as it was) on any failure. `replace` false: only where nothing stands yet; a
  /// file another writer put there first is kept, and the commit is false with
  /// `targetExisted()`.
  bool commit(bool replace = true);
  bool targetExisted() const { return targetExisted_; }
  /// As commit(), but renames only while `unchanged()` holds, asked right before the rename
  /// (under the caller's lock): a file another writer put there after the caller read it is
  /// never renamed over. False with `targetChanged()` (the temporary removed) when it does not.
  bool commitIf(const std::function<bool()>& unchanged);
  bool targetChanged() const { return targetChanged_; }

  /// Writes `bytes` as the whole of `target` through `temporary`; a failure is logged in one
  /// line (area "files").
  /// Says error() in one line (area `area`), once for each target and cause until a write of
  /// that target goes through: a full disk is one line, not one at every save.
  void report(std::string_view area) const;

  static bool writeFile(const Path& target, std::string_view bytes, const Path& temporary);
  /// Copies the file `from` (a source outside the home, such as the bundle's) as the whole of
  /// `target` through `temporary`. Not logged: `error` says what failed. `stop`, when set, is
  /// asked before each chunk: true gives the copy up (error "stopped"), the target as it was.
  static bool copyFile(const Path& from, const Path& target, const Path& temporary,
                       std::string* error = nullptr, bool replace = true,
                       const std::function<bool()>& stop = {});

 private:
  void fail(std::string_view what, std::string_view cause = {});
  bool take(const Path& path);
  void removeTemporary();

  Path target_;
  Path temporary_;
  int fd_ = -1;
  bool committed_ = false;
  bool targetExisted_ = false;
  bool targetChanged_ = false;
  std::string error_;
  std::string cause_;  // the error without its names, for report()
};

}  // namespace pavona::platform
