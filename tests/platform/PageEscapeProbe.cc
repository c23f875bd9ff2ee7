// A stand-in for a page process taken over through a fault in its engine: it gives up its
// rights as the page process does, then tries each way out, and says on standard error what
// each came to, one line ("name=denied" or "name=ok" or a count). Its reply is no page.
// Arguments: a file outside the fonts to read, a file to write, a port on this machine to
// connect to, and a file a process it starts would write.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PageSandbox.h"

extern char** environ;

namespace {

std::string said;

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

}  // namespace

int main(int argc, char** argv) {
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
  bool threaded = false;
  std::thread([&threaded] { threaded = true; }).join();
  note("thread", threaded);
  int open = 0;
  for (int other = 3; other < 64; ++other) open += ::fcntl(other, F_GETFD) >= 0 ? 1 : 0;
  int variables = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) ++variables;
  char where[256] = "";
  (void)!::getcwd(where, sizeof where);
  rlimit files{}, size{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  ::getrlimit(RLIMIT_FSIZE, &size);
  std::fprintf(stderr, "%s descriptors=%d variables=%d folder=%s files=%llu size=%llu\n",
               said.c_str(), open, variables, where,
               static_cast<unsigned long long>(files.rlim_cur),
               static_cast<unsigned long long>(size.rlim_cur));
  std::printf("not a page");
  return 0;
}
