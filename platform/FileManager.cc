#include "platform/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileWriter.h"
#include "platform/Log.h"

namespace pavona::platform {
namespace fs = std::filesystem;
namespace {

std::mutex& homeMutex() {
  static std::mutex m;
  return m;
}

fs::path& homeSlot() {
  static fs::path home;
  return home;
}

bool& homeSet() {
  static bool set = false;
  return set;
}

// The home the environment names, or an empty path when no variable names one.
fs::path environmentHome() {
  if (const char* env = std::getenv("PAVONA_HOME"); env && *env) return env;
  if (const char* env = std::getenv("XDG_DATA_HOME"); env && *env) return fs::path(env) / "pavona";
  if (const char* env = std::getenv("HOME"); env && *env)
    return fs::path(env) / ".local" / "share" / "pavona";
  return {};
}

fs::path defaultHome() {
  if (fs::path named = environmentHome(); !named.empty()) return named;
  // Nothing names one: a folder of this process's own, private to its user (a fixed name in
  // the shared temporary folder could be made first by another user).
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "pavona-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    Log::error("files", "cannot create a home folder in the temporary folder: " +
                            std::string(std::strerror(errno)));
  }
  return pattern;
}

fs::path ensured(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) Log::error("files", "cannot create " + path.string() + ": " + ec.message());
  return path;
}

}  // namespace

FileManager::Path FileManager::homeDirectory() {
  std::lock_guard lock(homeMutex());
  if (homeSlot().empty()) homeSlot() = defaultHome();
  return homeSlot();
}

void FileManager::setHomeDirectory(const Path& home) {
  std::lock_guard lock(homeMutex());
  homeSlot() = home;
  homeSet() = !home.empty();
}

bool FileManager::homeDirectoryNamed() {
  std::lock_guard lock(homeMutex());
  return homeSet() || !environmentHome().empty();
}

FileManager::Path FileManager::documentsDirectory() {
  return ensured(homeDirectory() / "Documents");
}
FileManager::Path FileManager::libraryDirectory() { return ensured(homeDirectory() / "Library"); }
FileManager::Path FileManager::cachesDirectory() {
  return ensured(homeDirectory() / "Library" / "Caches");
}
FileManager::Path FileManager::appGroupContainer() { return ensured(homeDirectory() / "AppGroup"); }

bool FileManager::fileExists(const Path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool FileManager::isDirectory(const Path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool FileManager::createDirectory(const Path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) {
    Log::error("files", "cannot create " + path.string() + ": " + ec.message());
    return false;
  }
  return isDirectory(path);
}

bool FileManager::copyItem(const Path& from, const Path& to) {
  std::error_code ec;
  if (!fs::exists(from, ec)) {
    Log::warning("files", "copy: missing " + from.string());
    return false;
  }
  if (fs::exists(to, ec)) {
    Log::warning("files", "copy: target exists " + to.string());
    return false;
  }
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    Log::error("files", "copy " + from.string() + " -> " + to.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool FileManager::moveItem(const Path& from, const Path& to) {
  std::error_code ec;
  if (!fs::exists(from, ec) || fs::exists(to, ec)) {
    Log::warning("files", "move: missing source or existing target " + to.string());
    return false;
  }
  fs::rename(from, to, ec);
  if (ec) {
    Log::error("files", "move " + from.string() + " -> " + to.string() + ": " + ec.message());
    return false;
  }
  return true;
}

FileKind FileManager::kindOf(const Path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unreachable;
  }
  if (S_ISREG(st.st_mode)) return FileKind::File;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  return FileKind::Other;
}

std::optional<FileIdentity> FileManager::identityOf(const Path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  constexpr long long kNano = 1'000'000'000LL;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                      st.st_mtim.tv_sec * kNano + st.st_mtim.tv_nsec};
}

std::string_view FileManager::describe(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return "nothing";
    case FileKind::File:
      return "a file";
    case FileKind::Directory:
      return "a folder";
    case FileKind::Link:
      return "a link";
    case FileKind::Other:
      return "a special file";
    case FileKind::Unreachable:
      return "something unreachable";
  }
  return "something";
}

std::optional<FileManager::Path> FileManager::setAside(const Path& path, const FileIdentity& judged,
                                                       bool byFile) {
  const auto now = identityOf(path);
  if (!now || (byFile ? !now->sameFile(judged) : *now != judged)) {
    Log::info("files", path.filename().string() + " changed since it was judged; left in place");
    return std::nullopt;
  }
  constexpr int kMaxCopies = 1000;
  for (int number = 1; number <= kMaxCopies; ++number) {
    Path aside = path;
    aside += ".corrupt";
    if (number > 1) aside += "." + std::to_string(number);
    // Renamed only where no file is: a check, then a rename, could replace a copy another
    // process put there in between.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    // The caller says what it does without the file moved.
    if (errno != EEXIST) {
      Log::info("files", "cannot keep " + path.string() + " aside: " + std::strerror(errno));
      return std::nullopt;
    }
  }
  Log::info("files", "cannot keep " + path.string() + " aside: too many copies already");
  return std::nullopt;
}

bool FileManager::removeItem(const Path& path) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return false;
  fs::remove_all(path, ec);
  if (ec) {
    Log::error("files", "remove " + path.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::vector<std::string> FileManager::contentsOfDirectory(const Path& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> FileManager::contentsAtPath(const Path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Read straight into a string of the file's size (a stream copied a word list of a megabyte
  // through growing buffers twice). The end is found with a small buffer: growing the string
  // to look past it copied the whole file once more into a new block twice its size, the page
  // faults of which cost more than the read. A file that grows meanwhile is read to its end.
  const std::uintmax_t size = fs::file_size(path, ec);
  std::string bytes(ec ? 0 : static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  bool ok = true;
  char more[4096];
  while (true) {
    const bool inString = filled < bytes.size();
    const ssize_t n = inString ? ::read(fd, bytes.data() + filled, bytes.size() - filled)
                               : ::read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!inString) bytes.append(more, static_cast<std::size_t>(n));
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

bool FileManager::writeAtomically(const Path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  Path tmp = path;
  tmp += ".tmp";
  // One writer at a time, so two threads saving the same file never share the temporary.
  static std::mutex writeMutex;
  std::lock_guard lock(writeMutex);
  return FileWriter::writeFile(path, bytes, tmp);
}

std::optional<std::uintmax_t> FileManager::fileSize(const Path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return size;
}

}  // namespace pavona::platform
