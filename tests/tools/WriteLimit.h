// Stands in for a full disk: while a WriteLimit stands, no file of this process (or of one it
// starts) grows past `bytes`; such a write fails with EFBIG, where a full disk gives ENOSPC,
// instead of raising SIGXFSZ.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace pavona::testing_support {

class WriteLimit {
 public:
  explicit WriteLimit(rlim_t bytes = 1) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~WriteLimit() { lift(); }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

  /// Room again, before the limit goes out of scope.
  void lift() {
    if (lifted_) return;
    lifted_ = true;
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }
  /// The limit as it was before, to give back to a process started under this one.
  const struct rlimit& before() const { return before_; }

 private:
  struct rlimit before_ {};
  void (*handler_)(int) = nullptr;
  bool lifted_ = false;
};

}  // namespace pavona::testing_support
