#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace pavona::platform {

/// What stands at a path, seen without following a link.
enum class FileKind { Missing, File, Directory, Link, Other, Unreachable };

/// Which file a path named when it was judged: a file put in its place since (renamed over
/// it, rewritten, grown or cut) has another identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
  /// The same file, whatever was written into it since: device and inode alone.
  bool sameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

/// The file system as the product sees it. Every writable folder lives under one home folder:
///   <home>/Documents        the deliverable's documents
///   <home>/Library/Caches   caches
///   <home>/Library/Preferences  the standard settings store
///   <home>/AppGroup         the app-group container shared by keyboard and app
/// The home folder is $PAVONA_HOME, else $XDG_DATA_HOME/pavona, else ~/.local/share/pavona; tests
/// point it at a fresh temporary folder with setHomeDirectory. Operations never throw: failures
/// return false/empty and log. Thread-safe.
class FileManager {
 public:
  using Path = std::filesystem::path;

  static Path homeDirectory();
  /// Replaces the home folder (created on demand). Shared settings stores follow it.
  static void setHomeDirectory(const Path& home);
  /// Whether a home was set or a variable names one. When none does, homeDirectory() is a
  /// private folder made in the temporary folder for the process (mkdtemp), which nobody
  /// removes: a program should ask for a home instead.
  static bool homeDirectoryNamed();
  /// <home>/Documents, created if missing.
  static Path documentsDirectory();
  /// <home>/Library/Caches, created if missing.
  static Path cachesDirectory();
  /// <home>/Library, created if missing.
  static Path libraryDirectory();
  /// The app-group container <home>/AppGroup, created if missing.
  static Path appGroupContainer();

  static bool fileExists(const Path& path);
  static bool isDirectory(const Path& path);
  /// Creates the folder and any missing parents; true if it exists afterwards.
  static bool createDirectory(const Path& path);
  /// Copies a file or a folder tree. Fails (false) when `to` already exists, as the system does.
  static bool copyItem(const Path& from, const Path& to);
  /// Moves (renames); fails when `to` already exists.
  static bool moveItem(const Path& from, const Path& to);
  /// Keeps a damaged file aside, beside itself, so that a fresh one can take its place without
  /// what it held being lost: renamed to "<name>.corrupt", or "<name>.corrupt.2", ".3", ... when
  /// earlier ones are there; an earlier copy is never replaced, even by another process at the
  /// same moment. Only the file that was judged is moved: when the path names another one now
  /// (`judged` differs), nothing is. Callers hold the lock that writers of the file take. The
  /// new path, or nothing (logged) when the file could not be moved. `byFile`: only the device
  /// and inode must match, for a file that others write in place (a store) after it was
  /// judged.
  static std::optional<Path> setAside(const Path& path, const FileIdentity& judged,
                                      bool byFile = false);
  /// What stands at the path; a link is not followed.
  static FileKind kindOf(const Path& path);
  /// The identity of what stands at the path (a link's own), or nothing when it is missing.
  static std::optional<FileIdentity> identityOf(const Path& path);
  /// "a folder", "a link", ...: what stands in a file's place, for a log line.
  static std::string_view describe(FileKind kind);
  /// Removes a file or a whole folder. Removing a missing item is false (nothing was there).
  static bool removeItem(const Path& path);
  /// Names (not paths) of the entries of a folder, sorted; empty when it is missing.
  static std::vector<std::string> contentsOfDirectory(const Path& path);
  /// Whole file as bytes; std::nullopt when missing or unreadable.
  static std::optional<std::string> contentsAtPath(const Path& path);
  /// Writes `bytes` to "<path>.tmp", flushes and renames it over `path`, creating parents.
  /// A crash leaves either the old or the new file, never a torn one. See FileWriter.
  static bool writeAtomically(const Path& path, std::string_view bytes);
  /// Size in bytes, or std::nullopt when missing.
  static std::optional<std::uintmax_t> fileSize(const Path& path);
};

}  // namespace pavona::platform
