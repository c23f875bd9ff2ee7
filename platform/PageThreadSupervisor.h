#pragma once

#include <atomic>
#include <thread>

#include <sys/types.h>

namespace pavona::platform {

/// Holds a page process to kMaxThreads threads at once, from outside it. The process, as it
/// walls itself in (PageSandbox.h), puts each thread it starts after that on hold until it is
/// answered, and hands the one descriptor that answers (a system-call filter's listener) to us
/// on the socket it was started with as descriptor kDescriptor; then it closes its own copy.
/// A small thread of ours answers each start: it goes on while the process holds fewer than
/// kMaxThreads threads, else it fails as the system fails a thread it has no room for
/// (EAGAIN). A process whose listener never comes, or outlives this supervisor, starts no
/// thread at all. Never blocks whoever made it: the thread ends with the supervisor.
class PageThreadSupervisor {
 public:
  static constexpr int kMaxThreads = 64;
  /// The page process's end of the socket the listener comes on.
  static constexpr int kDescriptor = 3;

  /// Supervises `pid` (a child of ours, not yet reaped) through `socket`, our end, which it
  /// takes.
  PageThreadSupervisor(pid_t pid, int socket);
  ~PageThreadSupervisor();
  PageThreadSupervisor(const PageThreadSupervisor&) = delete;
  PageThreadSupervisor& operator=(const PageThreadSupervisor&) = delete;

  /// Threads refused so far.
  int refused() const { return refused_; }

 private:
  void run();
  int socket_ = -1;
  int process_ = -1;  // the process's folder under /proc, open as a path
  int status_ = -1;   // its status file, where its count of threads is
  int wake_[2] = {-1, -1};
  std::atomic<int> refused_{0};
  std::thread thread_;
};

}  // namespace pavona::platform
