#include "platform/FolderLock.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pavona::platform {
namespace {

// How long a holder waits for another: a write under the lock takes milliseconds, so longer
// means its holder is stopped or hung.
constexpr auto kWait = std::chrono::seconds(2);

// Folders whose lock another program held past the wait: said once, and not waited for again
// until the lock is taken, so that one stopped program costs the others one wait.
struct HeldFolders {
  std::mutex mutex;
  std::set<std::string> folders;
};

HeldFolders& heldFolders() {
  static auto* held = new HeldFolders;  // locks may be taken while statics go
  return *held;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    Log::warning("files", "cannot lock " + folder.string() + "; going on unlocked");
    return;
  }
  HeldFolders& held = heldFolders();
  bool waited = false;
  {
    std::lock_guard lock(held.mutex);
    waited = held.folders.contains(folder.string());
  }
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  int error = 0;
  for (;;) {
    error = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (error == 0 || (error != EWOULDBLOCK && error != EINTR)) break;
    if (waited || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard lock(held.mutex);
  if (error == 0) {
    held.folders.erase(folder.string());
    locked_ = true;
    return;
  }
  if (error == EWOULDBLOCK || error == EINTR) {
    heldElsewhere_ = true;
    if (held.folders.insert(folder.string()).second) {
      Log::warning("files", "another program holds the lock of " + folder.string() +
                                "; what is changed here is kept until it is free");
    }
    return;
  }
  Log::warning("files", "cannot lock " + folder.string() + "; going on unlocked");
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pavona::platform
