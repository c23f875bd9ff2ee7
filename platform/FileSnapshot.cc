/*
 * Remembers a file's identity (device, inode, size, modification and status-change times) at the
 * last read or adoption, and later answers whether a fresh stat of the path still matches it.
 * read() and adopt() go through openNow(), which opens the path and stamps the open descriptor.
 * hold() then keeps that descriptor open and replaces the stored stamp, while invalidate() closes
 * it and drops the stamp so that changed() answers true.
 */
#include "platform/FileSnapshot.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavona::platform {
namespace {

constexpr long long kNano = 1'000'000'000LL;

// ENOTDIR counts as missing too: a parent component that is no longer a folder means the file is
// gone.
bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

FileSnapshot::~FileSnapshot() {
  if (fd_ >= 0) ::close(fd_);
}

FileSnapshot::Stamp FileSnapshot::stampOf(const struct stat& st) {
  // Times are folded into nanoseconds, so 5 s and 200 ns give 5'000'000'200.
  return Stamp{true,
               st.st_dev,
               st.st_ino,
               st.st_size,
               st.st_mtim.tv_sec * kNano + st.st_mtim.tv_nsec,
               st.st_ctim.tv_sec * kNano + st.st_ctim.tv_nsec};
}

bool FileSnapshot::changed() const {
  if (!stamp_) return true;
  struct stat st {};
  // A missing file is a change only if the stamp saw it present; any other stat error answers true
  // so that the caller rereads.
  if (::stat(path_.c_str(), &st) != 0) return !missing(errno) || stamp_->exists;
  return stampOf(st) != *stamp_;
}

void FileSnapshot::hold(int fd, const Stamp& stamp) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  stamp_ = stamp;
}

int FileSnapshot::openNow(Stamp& stamp) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing(errno)) {
      // A default stamp has exists false, so read() and adopt() record the file as missing rather
      // than forgetting it.
      stamp = Stamp{};
      return -1;
    }
    return -2;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -2;
  }
  // Stamped before reading: a change made while we read shows as a change next time.
  stamp = stampOf(st);
  return fd;
}

FileSnapshot::Read FileSnapshot::read(std::string& bytes) {
  bytes.clear();
  Stamp stamp;
  const int fd = openNow(stamp);
  if (fd == -1) {
    hold(-1, stamp);
    return Read::Missing;
  }
  if (fd == -2) {
    invalidate();
    return Read::Unreadable;
  }
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      invalidate();
      return Read::Unreadable;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  hold(fd, stamp);
  return Read::Bytes;
}

void FileSnapshot::adopt() {
  Stamp stamp;
  const int fd = openNow(stamp);
  if (fd == -2)
    invalidate();
  else
    hold(fd, stamp);
}

std::optional<FileIdentity> FileSnapshot::identity() const {
  if (!stamp_ || !stamp_->exists) return std::nullopt;
  return FileIdentity{stamp_->device, stamp_->inode, stamp_->size, stamp_->modified};
}

void FileSnapshot::invalidate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stamp_.reset();
}

}  // namespace pavona::platform
