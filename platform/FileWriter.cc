#include "platform/FileWriter.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pavona::platform {
namespace {

namespace fs = std::filesystem;

bool samePathFile(const fs::path& path, int fd) {
  struct stat atPath {};
  struct stat open {};
  return ::lstat(path.c_str(), &atPath) == 0 && ::fstat(fd, &open) == 0 &&
         atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
}

// How long a writer waits for another that holds the temporary: a write takes milliseconds,
// so longer means its holder is stopped or hung.
constexpr auto kWait = std::chrono::seconds(2);

// Temporaries another writer held past the wait: not waited for again until one is taken, so
// that one stopped program costs the others one wait.
struct HeldTemporaries {
  std::mutex mutex;
  std::set<std::string> names;
};

HeldTemporaries& heldTemporaries() {
  static auto* held = new HeldTemporaries;  // files may be written while statics go
  return *held;
}

bool knownHeld(const fs::path& temporary) {
  HeldTemporaries& held = heldTemporaries();
  std::lock_guard lock(held.mutex);
  return held.names.contains(temporary.string());
}

void markHeld(const fs::path& temporary, bool isHeld) {
  HeldTemporaries& held = heldTemporaries();
  std::lock_guard lock(held.mutex);
  if (isHeld) {
    held.names.insert(temporary.string());
  } else {
    held.names.erase(temporary.string());
  }
}

// Removes what stands at the temporary's name: a link or a special file at once, a file of
// an earlier writer once that writer let go of it (it holds a lock on its temporary while it
// writes). The lock is taken on the file the path names: one renamed away or replaced meanwhile
// is left alone. False while another writer holds the file.
bool clearTemporary(const fs::path& temporary) {
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) {
      Log::warning("files", temporary.filename().string() + " was a link: removed, not followed");
    }
    ::unlink(temporary.c_str());
    return true;
  }
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ::unlink(temporary.c_str());
    return true;
  }
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (locked && samePathFile(temporary, fd)) ::unlink(temporary.c_str());
  ::close(fd);
  return locked;
}

std::string reason() { return std::strerror(errno); }

}  // namespace

FileWriter::FileWriter(Path target, Path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
  std::error_code ec;
  if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
  // Created only where nothing stands; a writer that lost its fresh temporary to another's
  // clearing before it locked it creates it again. A temporary another writer holds is
  // waited for a while; past that its holder is stopped or hung, and this writer writes
  // through a temporary of its own instead, so that both writes land whole (the later
  // rename wins, as it would in turn).
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  const bool waitedBefore = knownHeld(temporary_);
  while (fd_ < 0) {
    const bool cleared = clearTemporary(temporary_);
    if (cleared) {
      const int fd =
          ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) {
        fail("cannot create " + temporary_.string() + ": " + reason());
        return;
      }
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && samePathFile(temporary_, fd)) {
        fd_ = fd;
        markHeld(temporary_, false);
        return;
      }
      if (fd >= 0) ::close(fd);
    }
    if (waitedBefore || std::chrono::steady_clock::now() >= deadline) break;
    if (!cleared) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  markHeld(temporary_, true);
  static std::atomic<unsigned> sequence{0};
  temporary_ += "." + std::to_string(::getpid()) + "." + std::to_string(++sequence);
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) fail("cannot create " + temporary_.string() + ": " + reason());
}

FileWriter::~FileWriter() {
  if (!committed_) removeTemporary();
}

void FileWriter::fail(std::string_view what) {
  if (error_.empty()) error_ = what;
}

void FileWriter::removeTemporary() {
  if (fd_ < 0) return;
  // Only our own: another writer's temporary at the name stays.
  if (samePathFile(temporary_, fd_)) ::unlink(temporary_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool FileWriter::write(const void* data, std::size_t size) {
  if (!ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("cannot write " + temporary_.string() + ": " + (n < 0 ? reason() : "no space"));
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileWriter::commitIf(const std::function<bool()>& unchanged) {
  if (ok() && !unchanged()) {
    targetChanged_ = true;
    fail(target_.string() + " changed since it was read");
  }
  return commit(true);
}

bool FileWriter::commit(bool replace) {
  if (!ok()) {
    removeTemporary();
    return false;
  }
  if (::fsync(fd_) != 0) fail("cannot write " + temporary_.string() + ": " + reason());
  // Renamed while still locked, so that no other writer clears it in between.
  if (ok() && !samePathFile(temporary_, fd_)) fail("lost " + temporary_.string());
  if (ok()) {
    const int renamed = replace ? ::rename(temporary_.c_str(), target_.c_str())
                                : ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD,
                                              target_.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
      targetExisted_ = !replace && errno == EEXIST;
      fail("cannot write " + target_.string() + ": " + reason());
    }
  }
  if (!ok()) {
    removeTemporary();
    return false;
  }
  committed_ = true;
  ::close(fd_);
  fd_ = -1;
  return true;
}

bool FileWriter::writeFile(const Path& target, std::string_view bytes, const Path& temporary) {
  FileWriter writer(target, temporary);
  writer.write(bytes);
  if (writer.commit()) return true;
  Log::error("files", writer.error());
  return false;
}

bool FileWriter::copyFile(const Path& from, const Path& target, const Path& temporary,
                          std::string* error, bool replace, const std::function<bool()>& stop) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = "cannot read " + from.string() + ": " + reason();
    return false;
  }
  FileWriter writer(target, temporary);
  std::array<char, 64 * 1024> buffer;
  bool read = true;
  while (writer.ok()) {
    if (stop && stop()) {
      writer.fail("stopped");
      break;
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read = false;
    if (n <= 0) break;
    writer.write(buffer.data(), static_cast<std::size_t>(n));
  }
  const int readError = errno;
  ::close(in);
  if (!read) writer.fail("cannot read " + from.string() + ": " + std::strerror(readError));
  if (writer.commit(replace)) return true;
  if (error) *error = writer.targetExisted() ? "exists" : writer.error();
  return false;
}

}  // namespace pavona::platform
