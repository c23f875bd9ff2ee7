#include "platform/HelperProcess.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pavona::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Starts the helper with both ends of `socket` as its standard input and output and nothing
// else of ours open in it; its standard error stays ours, so that what it reports is seen.
// It leads a process group of its own, so that it can be ended with whatever it started.
// `passed` (when given) is its descriptor 3.
bool spawnHelper(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, int socket, pid_t* pid,
                 int errors = -1, int passed = -1) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; errors < 0 && *entry != nullptr; ++entry) {
    const std::string_view ours = *entry;
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& e) {
      const std::size_t name = e.find('=');
      return name != std::string::npos && ours.substr(0, name + 1) == e.substr(0, name + 1);
    });
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  bool ready =
      posix_spawn_file_actions_adddup2(&actions, socket, STDIN_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, socket, STDOUT_FILENO) == 0 &&
      (errors < 0 || (posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO) == 0 &&
                      posix_spawn_file_actions_addchdir_np(&actions, "/") == 0)) &&
      (passed < 0 || posix_spawn_file_actions_adddup2(&actions, passed, STDERR_FILENO + 1) == 0) &&
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + (passed < 0 ? 1 : 2)) ==
          0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK) == 0 &&
      posix_spawnattr_setpgroup(&attributes, 0) == 0;
  // The program may block the signals it takes on a thread of its own (Termination); the
  // helper starts with none blocked, so that a signal sent to it ends it.
  sigset_t none;
  sigemptyset(&none);
  ready = ready && posix_spawnattr_setsigmask(&attributes, &none) == 0;
  ready = ready && posix_spawn(pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return ready;
}

// How often a silent helper is checked on: the exchange may stop being wanted meanwhile.
constexpr int kCheckMilliseconds = 100;

// Reads what `fd` holds now into `errors`, keeping the first kMaxErrors bytes; false once it
// has ended, or once that much has come: what a helper says past it is not read at all.
bool readErrors(int fd, std::string* errors) {
  char buffer[4096];
  for (;;) {
    if (errors->size() >= HelperConfinement::kMaxErrors) return false;
    const std::size_t room = HelperConfinement::kMaxErrors - errors->size();
    const ssize_t got = ::read(fd, buffer, std::min(room, sizeof buffer));
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    errors->append(buffer, static_cast<std::size_t>(got));
  }
}

// Writes the request and reads the reply at the same time; gives up at `deadline` or once the
// exchange is no longer wanted. The helper's standard error is read as it comes up to its
// cap, then closed: a helper that floods it finds it gone instead of costing us a read for
// every write.
HelperOutcome talk(int socket, const std::string& request, std::size_t maxReply,
                   SteadyClock::time_point deadline, const std::function<bool()>& wanted,
                   std::string* reply, Descriptor& errorsOurs, std::string* errors) {
  int errorFd = errorsOurs.get();
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  bool writing = true;
  char buffer[1 << 16];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return HelperOutcome::kTimedOut;
    if (wanted && !wanted()) return HelperOutcome::kCancelled;
    pollfd watches[2] = {{socket, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                         {errorFd, POLLIN, 0}};
    pollfd& watch = watches[0];
    const int ready =
        ::poll(watches, errorFd >= 0 ? 2 : 1,
               static_cast<int>(std::min<long long>(left.count(), kCheckMilliseconds)));
    if (ready < 0 && errno != EINTR) return HelperOutcome::kReplied;  // read what came so far
    if (ready <= 0) continue;
    // Read as it comes, so that a helper that says much is not held up by a full pipe.
    if (errorFd >= 0 && (watches[1].revents & (POLLIN | POLLERR | POLLHUP)) &&
        !readErrors(errorFd, errors)) {
      errorsOurs.reset();
      errorFd = -1;
    }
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
      if (got == 0) return HelperOutcome::kReplied;
      if (got < 0 && errno != EAGAIN && errno != EINTR) return HelperOutcome::kReplied;
      if (got > 0) {
        reply->append(buffer, static_cast<std::size_t>(got));
        if (reply->size() > maxReply) return HelperOutcome::kTooLarge;
      }
    }
  }
}

// Reaps killed helpers on a thread of its own. A killed process never runs our code again,
// but on a busy machine it may take a second to go: no exchange, and no program's end, waits
// for that.
void reapLater(pid_t pid) {
  struct Reaper {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<pid_t> killed;
    bool started = false;
  };
  static Reaper* reaper = new Reaper;  // never destroyed: its thread outlives the statics
  {
    std::lock_guard lock(reaper->mutex);
    reaper->killed.push_back(pid);
    if (!std::exchange(reaper->started, true)) {
      std::thread([] {
        for (;;) {
          std::unique_lock lock(reaper->mutex);
          reaper->wake.wait(lock, [] { return !reaper->killed.empty(); });
          const pid_t next = reaper->killed.front();
          reaper->killed.pop_front();
          lock.unlock();
          while (::waitpid(next, nullptr, 0) < 0 && errno == EINTR) {
          }
        }
      }).detach();
    }
  }
  reaper->wake.notify_one();
}

// Waits for the helper to end, until `deadline` (or at once when `endNow`, or once the
// exchange is no longer wanted); then ends its whole process group, which takes whatever it
// started along. The helper is our own child and stays unreaped until its group has been
// ended, so the group's id cannot have passed to other processes. One that was killed rather
// than ended by itself is reaped in the background, unless its `usage` is asked for.
void reap(pid_t pid, const std::function<bool()>& wanted, SteadyClock::time_point deadline,
          bool endNow, rusage* usage = nullptr) {
  bool ended = false;
  if (!endNow) {
    while (SteadyClock::now() < deadline && (!wanted || wanted())) {
      siginfo_t info{};
      const int done = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      ended = done == 0 && info.si_pid == pid;
      if (ended || (done < 0 && errno != EINTR)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);  // in case it left its group
  if (!ended && usage == nullptr) {
    reapLater(pid);
    return;
  }
  while (::wait4(pid, nullptr, 0, usage) < 0 && errno == EINTR) {
  }
}

}  // namespace

HelperOutcome exchangeWithHelper(const std::vector<std::string>& command,
                                 const std::string& request, std::size_t maxReply,
                                 SteadyClock::time_point deadline,
                                 const std::function<bool()>& wanted, std::string* reply,
                                 const std::function<bool(pid_t)>& started, rusage* usage,
                                 const std::vector<std::string>& environment,
                                 const HelperConfinement* confinement) {
  if (command.empty() || command.front().empty()) return HelperOutcome::kNotStarted;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return HelperOutcome::kNotStarted;
  Descriptor ours(ends[0]);
  Descriptor theirs(ends[1]);
  int pipeEnds[2] = {-1, -1};
  if (confinement && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return HelperOutcome::kNotStarted;
  Descriptor errorsOurs(pipeEnds[0]);
  Descriptor errorsTheirs(pipeEnds[1]);
  if (confinement)
    ::fcntl(errorsOurs.get(), F_SETFL, ::fcntl(errorsOurs.get(), F_GETFL) | O_NONBLOCK);
  std::string* errors = confinement ? confinement->errors : nullptr;
  pid_t pid = 0;
  if (!spawnHelper(command, environment, theirs.get(), &pid, errorsTheirs.get()))
    return HelperOutcome::kNotStarted;
  theirs.reset();
  errorsTheirs.reset();
  if (started && !started(pid)) {
    reap(pid, wanted, deadline, true);
    return HelperOutcome::kNotStarted;
  }
  std::string ignored;
  const HelperOutcome outcome = talk(ours.get(), request, maxReply, deadline, wanted, reply,
                                     errorsOurs, errors ? errors : &ignored);
  ours.reset();
  reap(pid, wanted, deadline, outcome != HelperOutcome::kReplied, usage);
  // What it said last: its group has ended, so what the pipe holds is all there is (a
  // process that left the group and keeps the pipe open is not waited for).
  if (errorsOurs.get() >= 0) (void)readErrors(errorsOurs.get(), errors ? errors : &ignored);
  return outcome;
}

struct HelperSession::State {
  ~State() {
    for (const int fd : {socket, errorsFd}) {
      if (fd >= 0) ::close(fd);
    }
  }
  void closeErrors() {
    if (errorsFd >= 0) ::close(errorsFd);
    errorsFd = -1;
  }
  int socket = -1;
  int errorsFd = -1;
  mutable std::mutex lock;  // guards errors, ended, waited
  std::string errors;
  bool ended = false;
  bool waited = false;
  int status = -1;
  rusage usage{};
};

HelperSession::HelperSession() : state_(std::make_unique<State>()) {}

HelperSession::~HelperSession() {
  if (pid_ <= 0) return;
  end();
  std::lock_guard hold(state_->lock);
  if (!state_->waited) reapLater(pid_);
}

bool HelperSession::start(const std::vector<std::string>& command,
                          const std::vector<std::string>& environment,
                          const std::function<bool(pid_t)>& started, int passed) {
  if (command.empty() || command.front().empty() || pid_ > 0) return false;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  state_->socket = ends[0];
  Descriptor theirs(ends[1]);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  state_->errorsFd = pipeEnds[0];
  Descriptor errorsTheirs(pipeEnds[1]);
  for (const int fd : {state_->socket, state_->errorsFd})
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  pid_t pid = 0;
  if (!spawnHelper(command, environment, theirs.get(), &pid, errorsTheirs.get(), passed))
    return false;
  pid_ = pid;
  if (started && !started(pid)) {
    end();
    return false;
  }
  return true;
}

void HelperSession::end() {
  std::lock_guard hold(state_->lock);
  if (pid_ <= 0 || state_->ended) return;
  state_->ended = true;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);  // in case it left its group
}

bool HelperSession::ended() const {
  std::lock_guard hold(state_->lock);
  return state_->ended;
}

std::string HelperSession::errors() const {
  std::lock_guard hold(state_->lock);
  return state_->errors;
}

int HelperSession::wait(rusage* usage) {
  end();
  std::lock_guard hold(state_->lock);
  if (!state_->waited && pid_ > 0) {
    while (::wait4(pid_, &state_->status, 0, &state_->usage) < 0 && errno == EINTR) {
    }
    state_->waited = true;
    if (state_->errorsFd >= 0) (void)readErrors(state_->errorsFd, &state_->errors);
  }
  if (usage) *usage = state_->usage;
  return state_->status;
}

HelperOutcome HelperSession::exchange(const std::string& request, std::size_t maxReply,
                                      SteadyClock::time_point deadline,
                                      const std::function<bool(const std::string&)>& whole,
                                      const std::function<bool()>& stop, std::string* reply) {
  if (pid_ <= 0 || ended()) return HelperOutcome::kNotStarted;
  // How often a band's processor time is looked at while it is painted.
  constexpr int kBandCheckMilliseconds = 10;
  const int socket = state_->socket;
  std::size_t written = 0;
  char buffer[1 << 16];
  auto fail = [this](HelperOutcome outcome) {
    end();
    return outcome;
  };
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return fail(HelperOutcome::kTimedOut);
    if (stop && stop()) return fail(HelperOutcome::kCancelled);
    const bool writing = written < request.size();
    const int errorFd = state_->errorsFd;
    pollfd watches[2] = {{socket, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                         {errorFd, POLLIN, 0}};
    const int ready =
        ::poll(watches, errorFd >= 0 ? 2 : 1,
               static_cast<int>(std::min<long long>(left.count(), kBandCheckMilliseconds)));
    if (ready < 0 && errno != EINTR) return fail(HelperOutcome::kReplied);
    if (ready <= 0) continue;
    if (errorFd >= 0 && (watches[1].revents & (POLLIN | POLLERR | POLLHUP))) {
      std::lock_guard hold(state_->lock);
      if (!readErrors(errorFd, &state_->errors)) state_->closeErrors();
    }
    if (writing && (watches[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t sent =
          ::send(socket, request.data() + written, request.size() - written, MSG_NOSIGNAL);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      if (sent < 0 && errno != EAGAIN && errno != EINTR) return fail(HelperOutcome::kReplied);
    }
    if (watches[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      const ssize_t got = ::read(socket, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return fail(HelperOutcome::kReplied);  // it ended: what came is all there is
      if (got > 0) {
        reply->append(buffer, static_cast<std::size_t>(got));
        if (reply->size() > maxReply) return fail(HelperOutcome::kTooLarge);
        if (whole(*reply)) return HelperOutcome::kReplied;
      }
    }
  }
}

std::string helperProgramPath(const char* name, const char* built) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = self.parent_path() / name;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  if (built != nullptr && ::access(built, X_OK) == 0) return std::string(built);
  return std::string();
}

}  // namespace pavona::platform
