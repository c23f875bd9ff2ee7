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
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/HomeLock.h"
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

enum class Cleared { Free, Held, Blocked };

// Clears what stands at a temporary's name: a link or a special file at once, a file of an
// earlier writer once that writer let go of it (it holds a lock on its temporary while it
// writes). The lock is taken on the file the path names: one renamed away or replaced meanwhile
// is left alone. Held while another writer holds the file; Blocked where something cannot be
// removed (a folder planted there).
Cleared clearTemporary(const fs::path& temporary) {
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) != 0) return Cleared::Free;
  if (S_ISDIR(st.st_mode)) return Cleared::Blocked;
  if (!S_ISREG(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) {
      Log::warning("files", temporary.filename().string() + " was a link: removed, not followed");
    }
    return ::unlink(temporary.c_str()) == 0 || errno == ENOENT ? Cleared::Free : Cleared::Blocked;
  }
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return ::unlink(temporary.c_str()) == 0 || errno == ENOENT ? Cleared::Free : Cleared::Blocked;
  }
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (locked && samePathFile(temporary, fd)) ::unlink(temporary.c_str());
  ::close(fd);
  return locked ? Cleared::Free : Cleared::Held;
}

// Whether `name` is one of the per-process temporaries of `stem` ("<stem>.<pid>.<n>").
bool ownTemporaryOf(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
      name[stem.size()] != '.')
    return false;
  int dots = 0;
  for (std::size_t i = stem.size() + 1; i < name.size(); ++i) {
    if (name[i] == '.') {
      if (name[i - 1] == '.' || ++dots > 1) return false;
    } else if (name[i] < '0' || name[i] > '9') {
      return false;
    }
  }
  return dots == 1 && name.back() != '.';
}

// Removes the per-process temporaries of `temporary` that no live writer holds: those of
// writers killed mid-write. `mine` (the one being written) stays. Once a process for each
// temporary, and at each write through a name of its own: a killed writer's leftover is
// cleared by the next program's first write, and a folder of many files is not read at
// every write.
void clearLeftovers(const fs::path& temporary, int mine, bool always) {
  static std::mutex mutex;
  static auto* cleared = new std::set<std::string>;  // files may be written while statics go
  {
    std::lock_guard lock(mutex);
    if (!cleared->insert(temporary.string()).second && !always) return;
  }
  const fs::path folder = temporary.has_parent_path() ? temporary.parent_path() : fs::path(".");
  const std::string stem = temporary.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!ownTemporaryOf(name, stem) || samePathFile(it->path(), mine)) continue;
    clearTemporary(it->path());
  }
}

// Writers whose failures were said, by target and cause: a failing disk is said once, not at
// every save, until a write of that target goes through.
struct SaidFailures {
  std::mutex mutex;
  std::set<std::pair<std::string, std::string>> said;
};

SaidFailures& saidFailures() {
  static auto* said = new SaidFailures;  // files may be written while statics go
  return *said;
}

std::string reason() { return std::strerror(errno); }

}  // namespace

FileWriter::FileWriter(Path target, Path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
  std::error_code ec;
  if (target_.has_parent_path()) fs::create_directories(target_.parent_path(), ec);
  // A temporary another writer holds is waited for a while; past that its holder is stopped
  // or hung, and this writer writes through a temporary of its own instead, so that both
  // writes land whole (the later rename wins, as it would in turn). Something that cannot be
  // cleared from the name (a folder) is not waited for.
  const Path shared = temporary_;
  const std::string name = shared.string();
  const auto deadline = std::chrono::steady_clock::now() + HomeLock::waitFor(name);
  for (;;) {
    const Cleared cleared = clearTemporary(shared);
    if (cleared == Cleared::Free && take(shared)) {
      HomeLock::markHeld(name, false);
      clearLeftovers(shared, fd_, false);
      return;
    }
    if (!error_.empty()) return;
    if (cleared == Cleared::Blocked || std::chrono::steady_clock::now() >= deadline) break;
    if (cleared == Cleared::Held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  HomeLock::markHeld(name, true);
  // Names of this process's own: what stands at one (planted there, or another writer's)
  // is passed over for the next.
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 64; ++attempt) {
    Path own = shared;
    own += "." + std::to_string(::getpid()) + "." + std::to_string(++sequence);
    if (take(own)) {
      clearLeftovers(shared, fd_, true);
      return;
    }
    if (!error_.empty()) return;
  }
  fail("cannot create a temporary beside " + target_.string(), "no free name");
}

// Creates `path` afresh and locks it; false with nothing said when something stands there
// (or another writer's clearing took it first), false with the error remembered on any other
// failure.
bool FileWriter::take(const Path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno != EEXIST) {
      const std::string why = reason();
      fail("cannot create " + path.string() + ": " + why, why);
    }
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && samePathFile(path, fd)) {
    fd_ = fd;
    temporary_ = path;
    return true;
  }
  ::close(fd);
  return false;
}

FileWriter::~FileWriter() {
  if (!committed_) removeTemporary();
}

void FileWriter::fail(std::string_view what, std::string_view cause) {
  if (!error_.empty()) return;
  error_ = what;
  cause_ = cause.empty() ? what : cause;
}

void FileWriter::report(std::string_view area) const {
  if (error_.empty()) return;
  SaidFailures& said = saidFailures();
  {
    std::lock_guard lock(said.mutex);
    if (!said.said.emplace(target_.string(), cause_).second) return;
  }
  Log::error(area, error_);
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
      const std::string why = n < 0 ? reason() : "no space";
      fail("cannot write " + temporary_.string() + ": " + why, why);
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
  if (::fsync(fd_) != 0) {
    const std::string why = reason();
    fail("cannot write " + temporary_.string() + ": " + why, why);
  }
  // Renamed while still locked, so that no other writer clears it in between.
  if (ok() && !samePathFile(temporary_, fd_)) fail("lost " + temporary_.string());
  if (ok()) {
    const int renamed = replace ? ::rename(temporary_.c_str(), target_.c_str())
                                : ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD,
                                              target_.c_str(), RENAME_NOREPLACE);
    if (renamed != 0) {
      targetExisted_ = !replace && errno == EEXIST;
      const std::string why = reason();
      fail("cannot write " + target_.string() + ": " + why, why);
    }
  }
  if (!ok()) {
    removeTemporary();
    return false;
  }
  committed_ = true;
  ::close(fd_);
  fd_ = -1;
  SaidFailures& said = saidFailures();
  std::lock_guard lock(said.mutex);
  std::erase_if(said.said, [this](const auto& entry) { return entry.first == target_.string(); });
  return true;
}

bool FileWriter::writeFile(const Path& target, std::string_view bytes, const Path& temporary) {
  FileWriter writer(target, temporary);
  writer.write(bytes);
  if (writer.commit()) return true;
  writer.report("files");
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
