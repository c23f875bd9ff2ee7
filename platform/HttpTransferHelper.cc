#include "platform/HttpTransferHelper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/HttpWire.h"

extern char** environ;

namespace pavona::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kHelperName = "pavona-http";
// Room for the reply's other fields (its content type, an error) around the body.
constexpr std::size_t kReplyFieldsRoom = 256u << 10;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

HttpResponse failure(std::string error) {
  HttpResponse response;
  response.error = std::move(error);
  return response;
}

// Starts the helper with both ends of `socket` as its standard input and output and nothing
// else of ours open in it; its standard error stays ours, so that what it reports is seen.
// It leads a process group of its own, so that it can be ended with whatever it started.
bool spawnHelper(const std::vector<std::string>& command, int socket, pid_t* pid) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  bool ready = posix_spawn_file_actions_adddup2(&actions, socket, STDIN_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, socket, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0;
  ready = ready && posix_spawn(pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return ready;
}

enum class Outcome { kReplied, kTimedOut, kTooLarge, kCancelled };

// How often a silent helper is checked on: the exchange may stop being wanted meanwhile.
constexpr int kCheckMilliseconds = 100;

// Writes the request and reads the reply at the same time, so that a helper that answers
// before reading, or never reads, cannot block us; gives up at `deadline` or once the exchange
// is no longer wanted.
Outcome talk(int socket, const HttpRequest& exchange, const std::string& request,
             std::string* reply, SteadyClock::time_point deadline) {
  // The helper holds the body to the request's cap; a helper that does not is stopped here.
  const std::size_t maxReply = std::min(exchange.maxBodyBytes, kMaxHttpBody) + kReplyFieldsRoom;
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  bool writing = true;
  char buffer[1 << 16];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return Outcome::kTimedOut;
    if (!exchange.isWanted()) return Outcome::kCancelled;
    pollfd watch{socket, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    const int ready =
        ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), kCheckMilliseconds)));
    if (ready < 0 && errno != EINTR) return Outcome::kReplied;  // read what came so far
    if (ready <= 0) continue;
    if (writing && (watch.revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t sent =
          ::send(socket, request.data() + written, request.size() - written, MSG_NOSIGNAL);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      // A helper that stopped reading has said all it will say: read that.
      if (written == request.size() || (sent < 0 && errno != EAGAIN && errno != EINTR)) {
        ::shutdown(socket, SHUT_WR);
        writing = false;
      }
    }
    if (watch.revents & (POLLIN | POLLERR | POLLHUP)) {
      const ssize_t got = ::read(socket, buffer, sizeof buffer);
      if (got == 0) return Outcome::kReplied;
      if (got < 0 && errno != EAGAIN && errno != EINTR) return Outcome::kReplied;
      if (got > 0) {
        reply->append(buffer, static_cast<std::size_t>(got));
        if (reply->size() > maxReply) return Outcome::kTooLarge;
      }
    }
  }
}

// Waits for the helper to end, until `deadline` (or at once when `endNow`, or once the
// exchange is no longer wanted); then ends its whole process group, which takes whatever it
// started along. The helper is our own child and stays unreaped until its group has been
// ended, so the group's id cannot have passed to other processes.
void reap(pid_t pid, const HttpRequest& exchange, SteadyClock::time_point deadline, bool endNow) {
  if (!endNow) {
    while (SteadyClock::now() < deadline && exchange.isWanted()) {
      siginfo_t info{};
      const int done = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if ((done == 0 && info.si_pid == pid) || (done < 0 && errno != EINTR)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);  // in case it left its group
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string transferHelperPath() {
  static const std::string path = [] {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      const auto beside = self.parent_path() / kHelperName;
      if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
#ifdef PAVONA_HTTP_HELPER
    if (::access(PAVONA_HTTP_HELPER, X_OK) == 0) return std::string(PAVONA_HTTP_HELPER);
#endif
    return std::string();
  }();
  return path;
}

HttpResponse exchangeInHelper(const std::vector<std::string>& command, const HttpRequest& request) {
  if (command.empty() || command.front().empty()) return failure("no HTTP helper");
  if (!request.isWanted()) return failure(kHttpCancelled);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return failure("cannot start HTTP helper");
  }
  Descriptor ours(ends[0]);
  Descriptor theirs(ends[1]);
  pid_t pid = 0;
  if (!spawnHelper(command, theirs.get(), &pid)) return failure("cannot start HTTP helper");
  theirs.reset();

  // The time-out bounds the whole exchange: starting the helper, its transfer and its reply.
  const double seconds = std::clamp(request.timeoutSeconds, 0.001, 86400.0);
  const auto deadline =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(std::isnan(seconds) ? 30 : seconds));
  std::string reply;
  const Outcome outcome = talk(ours.get(), request, encodeHttpRequest(request), &reply, deadline);
  ours.reset();
  reap(pid, request, deadline, outcome != Outcome::kReplied);
  if (outcome == Outcome::kCancelled || !request.isWanted()) return failure(kHttpCancelled);
  if (outcome == Outcome::kTimedOut) return failure("timed out");
  if (outcome == Outcome::kTooLarge) return failure(kHttpTooLarge);
  auto response = decodeHttpResponse(reply);
  if (!response) return failure("HTTP helper failed");
  return *response;
}

}  // namespace pavona::platform
