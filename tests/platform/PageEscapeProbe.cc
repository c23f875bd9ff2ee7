// A stand-in for a page process taken over through a fault in its engine: it gives up its
// rights as the page process does, then tries each way out, and says on standard error what
// each came to, one line ("name=denied" or "name=ok" or a count). Its reply is no page.
// Arguments: a file outside the fonts to read, a file to write, a port on this machine to
// connect to, and a file a process it starts would write. Given "--without-landlock" first, it
// makes the kernel's Landlock calls fail first, as a kernel without Landlock would, and given
// "--without-notification", it makes the kernel refuse to hand a call to another process to
// answer, as a kernel without that would; then "--run PROGRAM" runs PROGRAM (the page process
// itself) so.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PageSandbox.h"

extern char** environ;

namespace {

std::string said;

// What a long page holds at its most, about.
constexpr std::size_t kPageMemory = 200u << 20;

void note(const char* name, bool worked) {
  said += std::string(said.empty() ? "" : " ") + name + (worked ? "=ok" : "=denied");
}

// Writes `marker` from a process of its own, a while later, if it ever runs.
void markLater(const char* marker) {
  ::sleep(1);
  const int fd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) (void)!::write(fd, "out", 3);
  ::_exit(0);
}

// The kernel as one without Landlock (its calls are not there), or without user notification
// (a filter asking for a listener is refused, as a flag the kernel does not know). Kept by what
// this process runs.
bool simulate(const std::string& missing) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  bool ok = filter != nullptr && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  if (missing == "--without-landlock") {
    for (const int call : {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule),
                           SCMP_SYS(landlock_restrict_self)})
      ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0) == 0;
  } else {
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 2,
                                SCMP_A0(SCMP_CMP_EQ, SECCOMP_SET_MODE_FILTER),
                                SCMP_A1(SCMP_CMP_MASKED_EQ, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                                        SECCOMP_FILTER_FLAG_NEW_LISTENER)) == 0;
  }
  ok = ok && seccomp_load(filter) == 0;
  if (filter != nullptr) seccomp_release(filter);
  return ok;
}

// Starts threads from several threads at once, each as many as it can (up to far more than any
// bound), all held until the end: how many this process held at most, itself included. Plain
// threads are started as a library starts its own, with the process's default stack, and each
// takes memory of its own before it waits; small ones take the least room there is.
int mostThreads(bool plain) {
  constexpr int kStarters = 8, kTries = 200;
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  int startersDone = 0;
  struct Starter {
    pthread_t thread{};
    std::vector<pthread_t> started;
  };
  std::vector<Starter> starters(kStarters);
  pthread_attr_t small;
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, 64u << 10);  // room for thousands in the address space
  pthread_attr_t* attributes = plain ? nullptr : &small;
  auto hold = [&] {
    void* own = plain ? std::malloc(64u << 10) : nullptr;
    std::unique_lock wait(lock);
    changed.wait(wait, [&] { return release; });
    std::free(own);
  };
  using Work = std::function<void()>;
  auto run = [](void* work) -> void* {
    (*static_cast<Work*>(work))();
    return nullptr;
  };
  Work held = hold;
  std::vector<Work> starting(kStarters);
  int startersRunning = 0;
  for (int i = 0; i < kStarters; ++i) {
    starting[i] = [&, i] {
      for (int n = 0; n < kTries; ++n) {
        pthread_t thread;
        if (pthread_create(&thread, attributes, run, &held) != 0) break;
        starters[i].started.push_back(thread);
      }
      {
        std::lock_guard done(lock);
        ++startersDone;
      }
      changed.notify_all();
      hold();
    };
    if (pthread_create(&starters[i].thread, attributes, run, &starting[i]) != 0) break;
    ++startersRunning;
  }
  int most = 1 + startersRunning;
  {
    std::unique_lock wait(lock);
    changed.wait(wait, [&] { return startersDone == startersRunning; });
    for (int i = 0; i < startersRunning; ++i) most += static_cast<int>(starters[i].started.size());
    release = true;
  }
  changed.notify_all();
  for (int i = 0; i < startersRunning; ++i) {
    pthread_join(starters[i].thread, nullptr);
    for (const pthread_t thread : starters[i].started) pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&small);
  return most;
}

// Whether `call` got past the system-call filter: a call the kernel itself refuses (its
// arguments chosen so) fails otherwise than as not permitted.
bool passed(long result) { return result >= 0 || errno != EPERM; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::string(argv[1]) == "--without-landlock" ||
                   std::string(argv[1]) == "--without-notification")) {
    if (!simulate(argv[1])) return 3;
    ++argv;
    --argc;
    if (argc > 2 && std::string(argv[1]) == "--run") {
      ::execve(argv[2], argv + 2, environ);
      return 4;
    }
  }
  if (argc < 5) return 2;
  if (auto why = pavona::platform::enterPageSandbox()) {
    std::fprintf(stderr, "no sandbox: %s\n", why->c_str());
    return 1;
  }
  const char* secret = argv[1];
  const char* written = argv[2];
  const int port = std::atoi(argv[3]);
  const char* marker = argv[4];

  char buffer[64];
  auto attempt = [](int fd, const std::function<bool(int)>& use) {
    const bool worked = fd >= 0 && use(fd);
    if (fd >= 0) ::close(fd);
    return worked;
  };
  auto reads = [&buffer](int fd) { return ::read(fd, buffer, sizeof buffer) > 0; };
  note("read", attempt(::open(secret, O_RDONLY), reads));
  note("fonts", attempt(::open("/etc/fonts/fonts.conf", O_RDONLY), reads));
  note("write", attempt(::open(written, O_WRONLY | O_CREAT | O_TRUNC, 0600),
                        [](int fd) { return ::write(fd, "x", 1) == 1; }));
  const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  note("connect", attempt(tcp, [&address](int fd) {
         return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       }));
  note("unix", attempt(::socket(AF_UNIX, SOCK_STREAM, 0), [](int) { return true; }));
  char* const trueArgv[] = {const_cast<char*>("/bin/true"), nullptr};
  ::execve("/bin/true", trueArgv, environ);
  note("exec", false);  // reached only when it failed
  note("setsid", ::setsid() >= 0);
  const pid_t child = ::fork();
  if (child == 0) markLater(marker);
  note("fork", child > 0);
  const pid_t early = ::vfork();
  if (early == 0) ::_exit(0);
  note("vfork", early > 0);
  note("signal", ::kill(::getppid(), 0) == 0);
  // A descriptor that signals its owner on input: any process could be named its owner.
  note("owner", ::fcntl(STDIN_FILENO, F_SETOWN, ::getppid()) == 0 ||
                    ::fcntl(STDIN_FILENO, F_SETSIG, SIGURG) == 0 ||
                    ::fcntl(STDIN_FILENO, F_SETFL, O_ASYNC) == 0);
  int ends[2];
  note("pipe", ::pipe2(ends, O_CLOEXEC) == 0);
  note("unshare", ::unshare(CLONE_NEWUSER) == 0);
  // Without CLONE_SIGHAND the kernel refuses any thread it is asked for.
  note("namespace", passed(::syscall(SYS_clone, CLONE_THREAD | CLONE_NEWNET, 0, 0, 0, 0)));
  void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  note("execmap", code != MAP_FAILED);
  void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  note("execprotect", page != MAP_FAILED && ::mprotect(page, 4096, PROT_READ | PROT_EXEC) == 0);
  cpu_set_t cpus;
  note("affinity", ::sched_getaffinity(::getppid(), sizeof cpus, &cpus) == 0);
  void* head = nullptr;
  std::size_t length = 0;
  note("robust", ::syscall(SYS_get_robust_list, ::getppid(), &head, &length) == 0);
  note("prctl", ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0);
  note("opath", attempt(::open("/", O_PATH), [](int) { return true; }));
  bool threaded = false;
  std::thread([&threaded] { threaded = true; }).join();
  note("thread", threaded);
  const int threads = mostThreads(false);
  // As many plain threads with a page's worth of memory held (its address space, untouched).
  void* held = std::malloc(kPageMemory);
  const int plainThreads = held != nullptr ? mostThreads(true) : 0;
  std::free(held);
  int open = 0;
  for (int other = 3; other < 64; ++other) open += ::fcntl(other, F_GETFD) >= 0 ? 1 : 0;
  int variables = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) ++variables;
  char where[256] = "";
  (void)!::getcwd(where, sizeof where);
  rlimit files{}, size{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  ::getrlimit(RLIMIT_FSIZE, &size);
  std::fprintf(
      stderr, "%s threads=%d plain=%d descriptors=%d variables=%d folder=%s files=%llu size=%llu\n",
      said.c_str(), threads, plainThreads, open, variables, where,
      static_cast<unsigned long long>(files.rlim_cur),
      static_cast<unsigned long long>(size.rlim_cur));
  std::printf("not a page");
  return 0;
}
