#include "platform/PageSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/WebPageProcess.h"

namespace pavona::platform {
namespace {

// Where a page process may read: the shared data of the system, never a home, a temporary
// folder, the settings of /etc outside the fonts', or another process's /proc.
constexpr const char* kReadable[] = {"/usr/lib", "/usr/share", "/usr/local/share/fonts",
                                     "/etc/fonts", "/var/cache/fontconfig"};

int landlockVersion() {
  return static_cast<int>(
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION));
}

// Every file right the kernel knows of is handled, so that all but reading below kReadable
// is refused.
std::optional<std::string> filterPaths() {
  const int version = landlockVersion();
  if (version < 1) return std::nullopt;  // an older kernel: the system-call filter still holds
  constexpr __u64 kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  __u64 handled = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (version >= 2) handled |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) handled |= 1ULL << 14;  // truncating
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = handled;
  const int ruleset =
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset < 0) return "the path filter cannot be made";
  for (const char* path : kReadable) {
    const int folder = ::open(path, O_PATH | O_CLOEXEC);
    if (folder < 0) continue;  // not on this system
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = kRead;
    beneath.parent_fd = folder;
    const long added =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    ::close(folder);
    if (added != 0) {
      ::close(ruleset);
      return "the path filter cannot be made";
    }
  }
  const long restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
  ::close(ruleset);
  if (restricted != 0) return "the path filter cannot be applied";
  return std::nullopt;
}

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// Every call not named here fails as not permitted.
std::optional<std::string> filterCalls() {
  std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return "the system-call filter cannot be made";
  void* f = filter.get();
  // For every thread, those running already too.
  if (seccomp_attr_set(f, SCMP_FLTATR_CTL_TSYNC, 1) != 0)
    return "the system-call filter cannot cover every thread";
  bool ok = true;
  auto allow = [&](const char* name) {
    const int call = seccomp_syscall_resolve_name(name);
    if (call != __NR_SCMP_ERROR) ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) == 0;
  };
  for (const char* name :
       {// reading, writing to what it holds, and asking about files
        "read", "readv", "pread64", "write", "writev", "lseek", "close", "fstat", "newfstatat",
        "stat", "lstat", "statx", "fstatfs", "statfs", "getdents64", "readlink", "readlinkat",
        "access", "faccessat", "faccessat2", "getcwd", "fcntl", "fadvise64", "poll", "ppoll",
        "eventfd2", "pipe2",
        // memory
        "brk", "mmap", "munmap", "mremap", "mprotect", "madvise", "membarrier",
        // threads and their waiting
        "futex", "set_robust_list", "get_robust_list", "rseq", "set_tid_address", "sched_yield",
        "sched_getaffinity", "sched_getparam", "sched_getscheduler", "restart_syscall",
        "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "exit", "exit_group",
        // time, identity, randomness
        "clock_gettime", "clock_getres", "clock_nanosleep", "nanosleep", "gettimeofday", "time",
        "getrandom", "gettid", "getpid", "getppid", "getuid", "geteuid", "getgid", "getegid",
        "getresuid", "getresgid", "getrusage", "getrlimit", "uname", "sysinfo"})
    allow(name);
  constexpr scmp_datum_t kWriting =
      O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
  ok = ok &&
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                        SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0)) == 0 &&
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                        SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0)) == 0 &&
       // Threads, never processes; clone3 hides its flags, so the C library falls back to clone.
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
       seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
       // Reading its limits, never setting them.
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                        SCMP_A2(SCMP_CMP_EQ, 0)) == 0 &&
       // Naming its threads.
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)) ==
           0 &&
       // Signals to itself alone (an abort).
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                        SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))) == 0 &&
       seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1,
                        SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))) == 0 &&
       seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
  if (!ok) return "the system-call filter cannot be made";
  if (seccomp_load(f) != 0) return "the system-call filter cannot be applied";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> enterPageSandbox() {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return "the process cannot end with its starter";
  // A starter that has gone already sent no signal.
  if (const char* parent = std::getenv(WebPageProcess::kParentVariable)) {
    if (std::to_string(::getppid()) != parent) return "the program that started it has gone";
  }
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "the process cannot give up rights";
  if (auto why = filterPaths()) return why;
  return filterCalls();
}

}  // namespace pavona::platform
