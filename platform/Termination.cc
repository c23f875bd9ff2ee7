#include "platform/Termination.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/HomeLock.h"

namespace pavona::platform {
namespace {

// The signal that asked for the end; 0 while none did, kSettled once the status was settled.
constexpr int kSettled = -1;
std::atomic<int> asked{0};
std::atomic<int> wakeFd{-1};

sigset_t endSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void Termination::install() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Never joined: it waits for signals until the process ends.
    std::thread([set] {
      for (;;) {
        int received = 0;
        if (::sigwait(&set, &received) != 0) continue;
        int none = 0;
        if (!asked.compare_exchange_strong(none, received)) {
          // Asked twice, or after the status was settled: the end comes now, as the signal
          // itself would bring it.
          ::_exit(128 + received);
        }
        wake();
      }
    }).detach();
  });
}

bool Termination::requested() { return asked.load() > 0; }

int Termination::signal() { return std::max(asked.load(), 0); }

int Termination::settle() {
  int none = 0;
  if (asked.compare_exchange_strong(none, kSettled)) return 0;
  return signal();
}

int Termination::wakeDescriptor() { return wakeFd.load(); }

void Termination::request(int signal) {
  int none = 0;
  if (asked.compare_exchange_strong(none, signal)) wake();
}

void Termination::wake() {
  if (const int fd = wakeFd.load(); fd >= 0) {
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  // From here the end's writes share one bounded wait for locks a stopped program holds.
  HomeLock::ending();
  // Nothing more: the signal may come while the program's statics go, and the waits that
  // end a command watch requested() or the descriptor (the run loop's within a moment).
}

}  // namespace pavona::platform
