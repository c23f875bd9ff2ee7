#include "platform/PageSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <linux/landlock.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/PageThreadSupervisor.h"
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

// The ruleset's fields as the kernel grew them: networking from version 4, scopes from 6.
struct Ruleset {
  __u64 handledFiles = 0;
  __u64 handledNetwork = 0;
  __u64 scoped = 0;
};
constexpr __u64 kBindTcp = 1ULL << 0, kConnectTcp = 1ULL << 1;
constexpr __u64 kScopeAbstractSockets = 1ULL << 0, kScopeSignals = 1ULL << 1;

// Every file right the kernel knows of is handled, so that all but reading below kReadable
// is refused; so are TCP's binding and connecting, and, where the kernel scopes them, signals
// and abstract sockets to anything outside the process (a signal a descriptor's owner would
// get included). Without Landlock the page process would read whatever its user may, so it
// refuses to go on.
std::optional<std::string> filterPaths() {
  const int version = landlockVersion();
  if (version < 1) return "the kernel has no path filter (Landlock)";
  constexpr __u64 kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  Ruleset attributes;
  attributes.handledFiles = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (version >= 2) attributes.handledFiles |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) attributes.handledFiles |= 1ULL << 14;  // truncating
  if (version >= 5) attributes.handledFiles |= 1ULL << 15;  // device ioctls
  if (version >= 4) attributes.handledNetwork = kBindTcp | kConnectTcp;
  if (version >= 6) attributes.scoped = kScopeAbstractSockets | kScopeSignals;
  const std::size_t size = version >= 6   ? sizeof attributes
                           : version >= 4 ? offsetof(Ruleset, scoped)
                                          : offsetof(Ruleset, handledNetwork);
  const int ruleset =
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
  if (ruleset < 0) return "the path filter cannot be made: " + std::string(std::strerror(errno));
  for (const char* path : kReadable) {
    const int folder = ::open(path, O_PATH | O_CLOEXEC);
    if (folder < 0) continue;  // not on this system
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = kRead;
    beneath.parent_fd = folder;
    const long added =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
    const int error = errno;
    ::close(folder);
    if (added != 0) {
      ::close(ruleset);
      return "the path filter cannot be made: " + std::string(std::strerror(error));
    }
  }
  const long restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0);
  const int error = errno;
  ::close(ruleset);
  if (restricted != 0)
    return "the path filter cannot be applied: " + std::string(std::strerror(error));
  return std::nullopt;
}

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// Hands `listener` to the program that started the process, on the socket it gave for it.
bool sendListener(int listener) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* part = CMSG_FIRSTHDR(&message);
  part->cmsg_level = SOL_SOCKET;
  part->cmsg_type = SCM_RIGHTS;
  part->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(part), &listener, sizeof listener);
  return ::sendmsg(PageThreadSupervisor::kDescriptor, &message, MSG_NOSIGNAL) == 1;
}

// Every thread started from now on waits until the program that started the process lets it
// go on (PageThreadSupervisor.h), which alone holds what answers: no count kept in here could
// hold a process that runs a page's code, and the system's bound on processes is the user's,
// not this process's. Without the kernel's means for it no page is read.
std::optional<std::string> superviseThreads() {
  std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return "the thread filter cannot be made";
  // Only threads: any other process is refused by the filter that follows.
  if (seccomp_rule_add(filter.get(), SCMP_ACT_NOTIFY, SCMP_SYS(clone), 1,
                       SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) != 0 ||
      seccomp_load(filter.get()) != 0)
    return "the kernel cannot bound its threads (no user notification)";
  const int listener = seccomp_notify_fd(filter.get());
  if (listener < 0) return "the kernel cannot bound its threads (no user notification)";
  const bool sent = sendListener(listener);
  ::close(listener);
  ::close(PageThreadSupervisor::kDescriptor);
  if (!sent) return "nothing bounds its threads (no supervisor)";
  return std::nullopt;
}

// Every call not named here fails as not permitted; of those named with their arguments, only
// the uses layout and painting make. What the libraries call after the start: reading files
// (fontconfig's settings and cache, the fonts), memory, threads (pango's), time and randomness.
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
        "access", "faccessat", "faccessat2", "getcwd", "fadvise64", "poll", "ppoll", "eventfd2",
        // memory
        "brk", "munmap", "mremap", "madvise", "membarrier",
        // threads and their waiting
        "futex", "set_robust_list", "rseq", "set_tid_address", "sched_yield", "restart_syscall",
        "rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "sigaltstack", "exit", "exit_group",
        // time, identity, randomness
        "clock_gettime", "clock_getres", "clock_nanosleep", "nanosleep", "gettimeofday", "time",
        "getrandom", "gettid", "getpid", "getppid", "getuid", "geteuid", "getgid", "getegid",
        "getresuid", "getresgid", "getrusage", "getrlimit", "uname", "sysinfo"})
    allow(name);
  auto rule = [&](int call, unsigned count, auto... conditions) {
    ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, call, count, conditions...) == 0;
  };
  // Opened for reading alone, never as a bare path (which no path filter sees).
  constexpr scmp_datum_t kWriting =
      O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY) | O_PATH;
  rule(SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0));
  rule(SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0));
  // A descriptor's flags, never its owner, its signal, leases or notices: a descriptor that
  // signals its owner on input would signal any process.
  for (const int command : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC})
    rule(SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(command)));
  rule(SCMP_SYS(fcntl), 2, SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(F_SETFL)),
       SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0));
  // No code made after the start: memory is mapped and protected without the right to run.
  rule(SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  rule(SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  // Threads, never processes, and no namespaces with them; clone3 hides its flags, so the C
  // library falls back to clone.
  constexpr scmp_datum_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                       CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
  rule(SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaces, CLONE_THREAD));
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Of itself alone: its limits (read, never set), its scheduling, its robust futexes, its
  // threads' names, and signals (an abort).
  const auto self = static_cast<scmp_datum_t>(::getpid());
  rule(SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
  for (const char* name : {"sched_getaffinity", "sched_getparam", "sched_getscheduler",
                           "sched_getattr", "get_robust_list"}) {
    const int call = seccomp_syscall_resolve_name(name);
    if (call != __NR_SCMP_ERROR) rule(call, 1, SCMP_A0(SCMP_CMP_EQ, 0));
  }
  rule(SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
  rule(SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  rule(SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
  if (!ok) return "the system-call filter cannot be made";
  if (const int error = seccomp_load(f); error != 0)
    return "the system-call filter cannot be applied: " + std::string(std::strerror(-error));
  return std::nullopt;
}

// The threads a page's libraries start (pango sorts fonts on threads of its own, several at
// once) live within the process's bound on address space next to the page: each would take a
// heap of its own, 64 MB of address space and twice that while it is made, and a stack as
// large as the process's own (8 MB). How many came at once was up to the machine's load, and
// past the bound a thread could not start and the library ended the process. One heap for all
// and stacks of kThreadStack hold kMaxThreads of them to a small share.
constexpr std::size_t kThreadStack = 1u << 20;
static_assert(PageThreadSupervisor::kMaxThreads * kThreadStack <=
              WebPageProcess::kMaxAddressSpace / 4);

std::optional<std::string> shareTheAddressSpace() {
  if (::mallopt(M_ARENA_MAX, 1) != 1) return "its threads cannot share one heap";
  pthread_attr_t threads;
  if (pthread_attr_init(&threads) != 0) return "its threads' stacks cannot be set";
  const bool set = pthread_attr_setstacksize(&threads, kThreadStack) == 0 &&
                   pthread_setattr_default_np(&threads) == 0;
  pthread_attr_destroy(&threads);
  if (!set) return "its threads' stacks cannot be set";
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
  if (auto why = shareTheAddressSpace()) return why;
  if (auto why = superviseThreads()) return why;
  if (auto why = filterPaths()) return why;
  return filterCalls();
}

}  // namespace pavona::platform
