/*
 * Takes an exclusive flock on a folder or a lock file for an object's life, within a bounded wait,
 * and keeps a process-wide set of names found held by another so later locks of them do not wait.
 * The constructor asks waitFor for its wait, polls every 5 ms until the deadline, then updates the
 * set: a taken lock clears its name, and a bounded wait that timed out adds it and logs on the
 * first mark only. After ending, the waits of names not known held share one deadline one second
 * away.
 */
#include "platform/HomeLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"

namespace pavona::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A write under a lock takes milliseconds, so a longer hold means its holder is stopped or hung.
constexpr auto kWait = std::chrono::seconds(2);
// The end's one wait, shared by every lock and temporary the end still writes through.
constexpr auto kEndWait = std::chrono::seconds(1);

// The names some other holder kept past a wait, under one mutex, since locks are taken on several
// threads.
struct HeldNames {
  std::mutex mutex;
  std::set<std::string> names;
};

HeldNames& heldNames() {
  static auto* held = new HeldNames;  // locks may be taken while statics go
  return *held;
}

std::atomic<bool> g_ending{false};
// Ticks of steady_clock since its epoch.
std::atomic<Clock::rep> g_endDeadline{0};

}  // namespace

bool HomeLock::knownHeld(const std::string& name) {
  HeldNames& held = heldNames();
  std::lock_guard lock(held.mutex);
  return held.names.contains(name);
}

bool HomeLock::markHeld(const std::string& name, bool isHeld) {
  HeldNames& held = heldNames();
  std::lock_guard lock(held.mutex);
  // insert's second and erase's count say whether the set changed, so only the first mark of a
  // held name returns true.
  return isHeld ? held.names.insert(name).second : held.names.erase(name) > 0;
}

Clock::duration HomeLock::waitFor(const std::string& name) {
  // A name known held gets no wait: its lock tries once.
  if (knownHeld(name)) return Clock::duration::zero();
  if (!g_ending.load()) return kWait;
  const Clock::time_point deadline{Clock::duration(g_endDeadline.load())};
  // Example: ending() at t; a wait asked for at t+0.4 s gets 0.6 s, at t+1.5 s it gets zero. The
  // clamp also keeps it at two seconds at most.
  return std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(), kWait);
}

void HomeLock::ending() {
  // Only the first call sets the deadline; later calls leave it.
  if (g_ending.exchange(true)) return;
  g_endDeadline.store((Clock::now() + kEndWait).time_since_epoch().count());
}

HomeLock::HomeLock(const std::filesystem::path& path, Wait wait, const std::string& heldLine) {
  struct stat st {};
  const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // With O_NOFOLLOW, opening a symbolic link at the name fails with ELOOP, which the branch below
  // handles.
  fd_ = folder ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
               : ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A link at a lock file's name is never followed: it is replaced by the lock file.
  if (fd_ < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0) {
    Log::warning("files", path.filename().string() + " was a link: removed, not followed");
    // O_EXCL makes this open fail if something made the name again between the unlink and here.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd_ < 0) {
    Log::warning("files", "cannot lock " + path.string() + "; going on unlocked");
    return;
  }
  const std::string name = path.string();
  // Even a zero wait tries once: the loop checks the deadline only after a try.
  const auto deadline =
      Clock::now() + (wait == Wait::Never ? Clock::duration::zero() : waitFor(name));
  int error = 0;
  for (;;) {
    error = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    // A busy lock or an interrupted call is tried again; any other error ends the loop at once.
    if (error == 0 || (error != EWOULDBLOCK && error != EINTR)) break;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (error == 0) {
    // Taking the lock clears an earlier held mark, so later locks of the name wait again.
    markHeld(name, false);
    locked_ = true;
    return;
  }
  if (error == EWOULDBLOCK || error == EINTR) {
    heldElsewhere_ = true;
    // Wait::Never marks nothing and logs nothing, though `heldElsewhere_` is still set.
    if (wait == Wait::Bounded && markHeld(name, true)) {
      Log::warning("files", !heldLine.empty()
                                ? heldLine
                                : "another program holds the lock of " + name +
                                      "; what is changed here is kept until it is free");
    }
    return;
  }
  Log::warning("files", "cannot lock " + name + "; going on unlocked");
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pavona::platform
