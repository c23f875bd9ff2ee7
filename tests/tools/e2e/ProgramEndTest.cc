// How the program ends, run as a person runs it: against servers that never answer, when a
// signal asks it to end, and beside another program stopped in the middle of its start on the
// same home. Nothing it started outlives it, nothing waits on the network, and no lock held by
// a stopped program holds the others.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/ShellRun.h"
#include "tests/tools/StoppedStoreHolder.h"
#include "tests/tools/e2e/InteractiveRun.h"

extern char** environ;

namespace pavona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::fileText;

using testing_support::programUnderTest;

// A port on 127.0.0.1 on which nothing listens: every exchange is refused.
int refusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

enum class Server { kRefusing, kHanging, kDripping };

const char* nameOf(Server kind) {
  switch (kind) {
    case Server::kRefusing:
      return "refusing";
    case Server::kHanging:
      return "hanging";
    case Server::kDripping:
      return "dripping";
  }
  return "";
}

// A server that takes every request and never completes a reply: a hanging one says nothing,
// a dripping one sends the head of a reply and then a byte of its body now and then. One
// thread serves every connection, so that no number of held ones keeps a new one waiting;
// each is held until the client goes or the server does. A refusing one listens nowhere.
class SilentServer {
 public:
  explicit SilentServer(Server kind) : kind_(kind) {
    if (kind == Server::kRefusing) {
      port_ = refusingPort();
      return;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 128);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentServer() {
    if (kind_ == Server::kRefusing) return;
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Requests whose path begins with `prefix`, counted as their first line comes.
  int requests(const std::string& prefix = "/") const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [path, n] : requests_) {
      if (path.starts_with(prefix)) count += n;
    }
    return count;
  }

 private:
  struct Connection {
    int fd = -1;
    std::string head;  // what came until the request line was read
    bool counted = false;
    bool answered = false;  // the dripping head was sent
  };

  void serve() {
    std::vector<Connection> connections;
    auto lastDrip = std::chrono::steady_clock::now();
    while (!stop_) {
      std::vector<pollfd> watch{{listener_, POLLIN, 0}};
      for (const Connection& c : connections) watch.push_back({c.fd, POLLIN, 0});
      ::poll(watch.data(), watch.size(), 20);
      if (watch[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) connections.push_back(Connection{fd, {}, false, false});
      }
      for (std::size_t i = 0; i + 1 < watch.size(); ++i) {
        Connection& c = connections[i];
        if (!(watch[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        const ssize_t got = ::read(c.fd, buffer, sizeof buffer);
        if (got <= 0) {
          ::close(c.fd);  // the client has gone
          c.fd = -1;
          continue;
        }
        if (c.counted) continue;  // the rest of the request is read and let be
        c.head.append(buffer, static_cast<std::size_t>(got));
        if (const std::size_t end = c.head.find("\r\n"); end != std::string::npos) {
          const std::string line = c.head.substr(0, end);  // "POST /path?query HTTP/1.1"
          const std::size_t from = line.find(' ') + 1;
          const std::string target = line.substr(from, line.find(' ', from) - from);
          std::lock_guard lock(mutex_);
          ++requests_[target.substr(0, target.find('?'))];
          c.counted = true;
        }
      }
      std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
      if (kind_ != Server::kDripping ||
          std::chrono::steady_clock::now() - lastDrip < std::chrono::milliseconds(50))
        continue;
      lastDrip = std::chrono::steady_clock::now();
      for (Connection& c : connections) {
        if (!c.counted) continue;
        const std::string drip = c.answered ? "1\r\n \r\n"
                                            : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n";
        c.answered = true;
        if (::send(c.fd, drip.data(), drip.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
          ::close(c.fd);
          c.fd = -1;
        }
      }
    }
    for (const Connection& c : connections) ::close(c.fd);
  }

  Server kind_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, int> requests_;
};

// A home whose keyboard talks to `base`: the expression lists (full access is on in the
// simulator) and, once something was learned, the upload of learned words.
void pointHomeAt(const fs::path& home, const std::string& base) {
  platform::SettingsStore group(home / "AppGroup" / "Library" / "Preferences" /
                                "group.com.pavona.plist");
  group.setString(base, "server_base_url");
  group.setInteger(1, "user_experience");
  ASSERT_TRUE(group.synchronize());
}

// The program started in the background with a mark in its environment, which its helpers
// inherit: what of it is still alive can be found after it has gone.
class Started {
 public:
  Started(const std::vector<std::string>& arguments, const fs::path& scratch)
      : mark_("PAVONA_END_TEST_RUN=" + std::to_string(::getpid()) + "-" +
              std::to_string(counter()++)),
        out_(scratch.string() + ".out"),
        err_(scratch.string() + ".err") {
    std::vector<std::string> words = {programUnderTest()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(mark_.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    started_ = std::chrono::steady_clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Started() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code error;
    fs::remove(out_, error);
    fs::remove(err_, error);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it still runs (its end is taken as wait() would take it).
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    status_ = status;
    return false;
  }
  void signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
  }
  // Waits for the end; the raw wait status, or nothing past `limit` (a sanity bound only).
  std::optional<int> wait(std::chrono::seconds limit = 120s) {
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        status_ = status;
        seconds_ =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        return status;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  double seconds() const { return seconds_; }
  std::string out() const { return fileText(out_); }
  std::string err() const { return fileText(err_); }

  // Processes that carry this run's mark (its helpers, once it has gone), waiting a moment for
  // them to end.
  std::vector<pid_t> leftBehind(std::chrono::milliseconds grace = 2000ms) const {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
      std::vector<pid_t> found;
      std::error_code error;
      for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string environment = fileText(entry.path() / "environ");
        const std::string stat = fileText(entry.path() / "stat");
        const bool zombie = stat.find(") Z ") != std::string::npos;
        if (!zombie && environment.find(mark_ + '\0') != std::string::npos) {
          found.push_back(std::stoi(name));
        }
      }
      if (found.empty() || std::chrono::steady_clock::now() > deadline) return found;
      std::this_thread::sleep_for(20ms);
    }
  }

 private:
  static std::atomic<int>& counter() {
    static std::atomic<int> n{0};
    return n;
  }
  std::string mark_;
  fs::path out_;
  fs::path err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::chrono::steady_clock::time_point started_;
  double seconds_ = 0;
};

// The lines a run printed on its error stream, but a sanitizer's closing list of what it
// suppressed (not a line of the program's own).
std::vector<std::string> saidLines(const std::string& text) {
  std::vector<std::string> lines;
  bool inSummary = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("Suppressions used:")) inSummary = true;
    const bool rule = !line.empty() && line.find_first_not_of('-') == std::string::npos;
    if (line.empty() || rule || inSummary) {
      if (rule && inSummary) inSummary = false;
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

int exitCode(std::optional<int> status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::vector<std::string> simArguments(const fs::path& home, const std::string& script) {
  return {"sim", "--home", home.string(), "--panel", "qwerty", "--script", script};
}

// Waits until `done` holds: a program under the sanitizers on a busy machine may take its
// time.
template <typename Done>
bool eventually(Done done) {
  return testing_support::eventually(done, 60s);
}

// Holds a run after its steps, its keyboard and exchanges still there, for as long as a test
// needs (a run on a quiet machine ends a few tenths of a second after its start, which may be
// before its upload is sent): the run paints its end state into a named pipe, whose opening
// waits until `release` opens the other end and takes what comes.
class EndHold {
 public:
  explicit EndHold(fs::path fifo) : fifo_(std::move(fifo)) { ::mkfifo(fifo_.c_str(), 0600); }
  // A run still held is let go with an end that takes nothing (its picture is not written).
  ~EndHold() {
    if (released_) return;
    const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  EndHold(const EndHold&) = delete;
  EndHold& operator=(const EndHold&) = delete;

  std::vector<std::string> options() const { return {"--shot", fifo_.string()}; }
  // Lets the run go on: the picture is read and dropped on a thread of its own.
  void release() {
    if (released_) return;
    released_ = true;
    std::thread([fifo = fifo_] {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char buffer[65536];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      ::close(fd);
    }).detach();
  }

 private:
  fs::path fifo_;
  bool released_ = false;
};

// Every exchange (the lists; the upload, once something was learned) against every kind of
// silent server, with and without a run killed in the middle of its exchanges before: each run
// types, ends without waiting on the network, says nothing and leaves no helper behind. The
// time is only a sanity bound far above what it takes (the end waited ten seconds for the
// network before).
class ServerEndTest : public testing::TestWithParam<Server> {};

INSTANTIATE_TEST_SUITE_P(Servers, ServerEndTest,
                         testing::Values(Server::kRefusing, Server::kHanging, Server::kDripping),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_P(ServerEndTest, NoServerHoldsTheEndOrOutlivesIt) {
  const Server kind = GetParam();
  platform::TemporaryHome home;
  SilentServer server(kind);
  pointHomeAt(home.path(), server.base());
  for (bool killBefore : {false, true}) {
    SCOPED_TRACE(killBefore ? "after a kill" : "first");
    // Learns a word, so that the next start uploads it.
    if (!killBefore) {
      // Held after its steps until its list exchanges are under way, so that its end is one
      // they do not hold.
      EndHold hold(home.path() / "learn.png");
      std::vector<std::string> arguments = simArguments(home.path(), "nihao pick:0");
      std::ranges::copy(hold.options(), std::back_inserter(arguments));
      Started learn(arguments, home.path() / "learn");
      if (kind != Server::kRefusing) {
        EXPECT_TRUE(
            eventually([&] { return server.requests("/v1/emoji/") > 0 || !learn.running(); }));
      }
      hold.release();
      EXPECT_EQ(exitCode(learn.wait()), 0) << learn.err();
      EXPECT_EQ(learn.out(), "你好\n");
      EXPECT_EQ(saidLines(learn.err()), std::vector<std::string>{});
      EXPECT_EQ(learn.leftBehind(), std::vector<pid_t>{});
    }
    if (kind != Server::kRefusing) {
      EXPECT_GE(server.requests("/v1/emoji/"), 1);
    }
    if (killBefore) {
      // Held after its steps until its upload is under way, and killed then.
      const int before = server.requests("/v1/word/upload.do");
      EndHold hold(home.path() / "killed.png");
      std::vector<std::string> arguments = simArguments(home.path(), "nihao pick:0");
      std::ranges::copy(hold.options(), std::back_inserter(arguments));
      Started killed(arguments, home.path() / "killed");
      if (kind != Server::kRefusing) {
        EXPECT_TRUE(eventually(
            [&] { return server.requests("/v1/word/upload.do") > before || !killed.running(); }));
      } else {
        std::this_thread::sleep_for(300ms);
      }
      killed.signal(SIGKILL);
      killed.wait();
      EXPECT_EQ(killed.leftBehind(), std::vector<pid_t>{});
    }
    Started run(simArguments(home.path(), "nihao pick:0"), home.path() / "run");
    const auto status = run.wait();
    EXPECT_EQ(exitCode(status), 0) << run.err();
    EXPECT_EQ(run.out(), "你好\n");
    EXPECT_EQ(saidLines(run.err()), std::vector<std::string>{});
    EXPECT_EQ(run.leftBehind(), std::vector<pid_t>{});
    EXPECT_LT(run.seconds(), 60);
  }
  // The uploads were among the exchanges the ends did not wait for.
  if (kind != Server::kRefusing) {
    EXPECT_GE(server.requests("/v1/word/upload.do"), 1);
  }
}

// SIGTERM and SIGINT end the program in order: what was learned is written, it ends with the
// signal's status, and no helper is left; in the interactive mode while it waits for input,
// and in the simulator while its exchanges wait on a silent server.
class SignalEndTest : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST_P(SignalEndTest, ASignalEndsTheProgramInOrder) {
  const int number = GetParam();
  {
    platform::TemporaryHome home;
    SilentServer server(Server::kHanging);
    pointHomeAt(home.path(), server.base());
    const fs::path userDict = home.path() / "Documents" / "usr_dict.dat";
    {
      // The interactive mode, its input a pipe that stays open.
      testing_support::InteractiveRun run(programUnderTest(), "--home=" + home.path().string(),
                                          home.path() / "interactive.out", /*dropErrors=*/false);
      ASSERT_GT(run.pid, 0);
      ASSERT_FALSE(run.learnSentence().empty()) << fileText(run.out);
      const auto seed = fileText(fs::path(PAVONA_BUNDLE_DIR) / "usr_dict.dat");
      // Written already as the sentence is shown; what the signal's end writes must not spoil
      // it.
      ::kill(run.pid, number);
      int status = 0;
      ASSERT_TRUE(eventually([&] { return ::waitpid(run.pid, &status, WNOHANG) == run.pid; }));
      run.close();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + number) << status;
      EXPECT_NE(fileText(userDict), seed);
      EXPECT_FALSE(fileText(userDict).empty());
    }
    {
      // The simulator while an exchange waits on the server (held after its steps until one
      // is under way): stopped there, the signal comes as it goes on; it ends at once, says
      // nothing and leaves no helper.
      const int before = server.requests();
      EndHold hold(home.path() / "sim.png");
      std::vector<std::string> arguments = simArguments(home.path(), "nihao pick:0");
      std::ranges::copy(hold.options(), std::back_inserter(arguments));
      Started run(arguments, home.path() / "sim");
      EXPECT_TRUE(eventually([&] { return server.requests() > before || !run.running(); }));
      if (run.running()) {
        run.signal(SIGSTOP);
        run.signal(number);
        run.signal(SIGCONT);
      }
      hold.release();
      const int code = exitCode(run.wait());
      EXPECT_TRUE(code == 128 + number || code == 0) << code << run.err();
      EXPECT_EQ(saidLines(run.err()), std::vector<std::string>{});
      EXPECT_EQ(run.leftBehind(), std::vector<pid_t>{});
    }
  }
}

// Long work takes the end a signal asks for within a moment, at the first signal: a word of
// 3,000 letters typed on either panel, and the gallery between two pictures. Each is signalled
// once under way (the home installed beforehand, so that the start is short) and must end with
// the signal's status, saying nothing. The bound is a generous sanity bound: before, a word
// took its whole length (40 s and more) and a gallery painted on to its end.
struct LongWork {
  const char* what;
  std::vector<std::string> arguments;  // after --home HOME
  bool gallery = false;                // under way once a picture is in the folder "g"
};

void PrintTo(const LongWork& work, std::ostream* out) { *out << work.what; }

class LongWorkEndTest : public testing::TestWithParam<LongWork> {};

INSTANTIATE_TEST_SUITE_P(
    Work, LongWorkEndTest,
    testing::Values(
        LongWork{"letters", {"sim", "--panel", "qwerty", "--script", std::string(3000, 'a')}},
        LongWork{"keypad", {"sim", "--panel", "ninekey", "--script", std::string(3000, 'a')}},
        LongWork{"gallery", {"shot", "--all", "g"}, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(LongWorkEndTest, TheFirstSignalEndsItWithinAMoment) {
  const LongWork& work = GetParam();
  platform::TemporaryHome home;
  const fs::path pavonaHome = home.path() / "home";
  // A second start on the installed home takes about as long as this one's second run: the
  // measure of how long to wait before the word is under way.
  double start = 0;
  for (int run = 0; run < 2; ++run) {
    Started install(simArguments(pavonaHome, "nihao"), home.path() / "install");
    ASSERT_EQ(exitCode(install.wait()), 0) << install.err();
    start = install.seconds();
  }
  std::vector<std::string> arguments = {"--home", pavonaHome.string()};
  for (const std::string& word : work.arguments)
    arguments.push_back(word == "g" ? (home.path() / "g").string() : word);
  Started run(arguments, home.path() / "run");
  if (work.gallery) {
    ASSERT_TRUE(eventually([&] {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(home.path() / "g", error))
        if (entry.path().extension() == ".png") return true;
      return !run.running();
    }));
  } else {
    // Well into the word, a second past the start (the word takes several seconds at the
    // least).
    std::this_thread::sleep_for(std::chrono::duration<double>(start + 1));
  }
  ASSERT_TRUE(run.running()) << "it ended before the signal: " << run.err();
  const auto signalled = std::chrono::steady_clock::now();
  run.signal(SIGTERM);
  const std::optional<int> status = run.wait(60s);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  ASSERT_TRUE(status.has_value()) << "still running a minute after the signal";
  EXPECT_EQ(exitCode(status), 128 + SIGTERM) << run.err();
  EXPECT_LT(seconds, 20) << "the end came " << seconds << " s after the signal";
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(saidLines(run.err()), std::vector<std::string>{});
}

// A program stopped (SIGSTOP) at some point of its start, perhaps while it holds the install
// lock, a settings lock or a store, while others start on the same home: each of them types
// all the same, within the bound of its waits, and says one line at most about each thing the
// stopped one holds (it may hold a settings folder's lock and the install's at once), and
// nothing else.
class StoppedStartTest : public testing::TestWithParam<int> {};

// Each a round of its own: a random point in a ninth of a whole first start as long as it
// takes here (a fast machine is through its install and first writes in a tenth of a second).
constexpr int kStopRounds = 9;
INSTANTIATE_TEST_SUITE_P(Rounds, StoppedStartTest, testing::Range(0, kStopRounds));

TEST_P(StoppedStartTest, AProgramStoppedInItsStartHoldsNoOther) {
  int whole = 0;
  {
    platform::TemporaryHome home;
    const auto begun = std::chrono::steady_clock::now();
    Started run(simArguments(home.path(), "nihao pick:0"), home.path() / "whole");
    ASSERT_EQ(exitCode(run.wait()), 0) << run.err();
    whole = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - begun)
                                 .count());
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay(GetParam() * whole / kStopRounds,
                                           (GetParam() + 1) * whole / kStopRounds);
  {
    platform::TemporaryHome home;
    const int stopAfter = delay(random);
    SCOPED_TRACE("stopped after " + std::to_string(stopAfter) + " ms");
    Started stopped(simArguments(home.path(), "nihao pick:0"), home.path() / "stopped");
    std::this_thread::sleep_for(std::chrono::milliseconds(stopAfter));
    stopped.signal(SIGSTOP);
    for (int other = 0; other < 2; ++other) {
      Started run(simArguments(home.path(), "nihao pick:0"),
                  home.path() / ("other" + std::to_string(other)));
      EXPECT_EQ(exitCode(run.wait()), 0) << run.err();
      EXPECT_EQ(run.out(), "你好\n") << run.err();
      const std::vector<std::string> said = saidLines(run.err());
      EXPECT_EQ(std::set<std::string>(said.begin(), said.end()).size(), said.size()) << run.err();
      for (const std::string& line : said) {
        EXPECT_TRUE(line.find("another program") != std::string::npos) << line;
      }
    }
    stopped.signal(SIGKILL);
  }
}

// Another program stopped (SIGSTOP) inside a transaction on the word store, at each point of
// it, while a keyboard learns and ends: the keyboard types all the same and says one line at
// most, and what it learned is kept past its end in a journal of its own. Once the holder is
// let go (SIGCONT) or killed, the next start takes the journal in: every word is in the store,
// and the journal is gone.
struct HeldStore {
  const char* name;
  const char* begin;  // the transaction the holder stops in
  bool writes;        // whether it writes a row before it stops
  bool killed;
};

class HeldStoreEndTest : public testing::TestWithParam<HeldStore> {};

INSTANTIATE_TEST_SUITE_P(
    EveryPoint, HeldStoreEndTest,
    testing::Values(HeldStore{"ReadingThenLetGo", "begin", false, false},
                    HeldStore{"ReadingThenKilled", "begin", false, true},
                    HeldStore{"WritingThenLetGo", "begin immediate", true, false},
                    HeldStore{"WritingThenKilled", "begin immediate", true, true},
                    HeldStore{"CommittingThenLetGo", "begin exclusive", true, false},
                    HeldStore{"CommittingThenKilled", "begin exclusive", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// count of the word's rows in the store (-1: none).
int storedCount(const fs::path& store, const std::string& hanzi) {
  SQLite::Database db(store.string());
  SQLite::Statement q(db, "select sum(count) from word where hanzi = ?");
  q.bind(1, hanzi);
  return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getInt() : -1;
}

std::vector<std::string> journalsIn(const fs::path& folder) {
  std::vector<std::string> journals;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".pending.") != std::string::npos) journals.push_back(name);
  }
  return journals;
}

TEST_P(HeldStoreEndTest, WhatAKeyboardLearnedIsKeptPastItsEnd) {
  const HeldStore& c = GetParam();
  platform::TemporaryHome home;
  const fs::path documents = home.path() / "Documents";
  const fs::path store = documents / "user_word.sqlite";
  {
    Started install(simArguments(home.path(), "nihao"), home.path() / "install");
    ASSERT_EQ(exitCode(install.wait()), 0) << install.err();
  }
  testing_support::StoppedStoreHolder holder(
      store.string(), c.begin,
      c.writes ? "insert into word (hanzi, count, pingyin, position, boardtype, time) values "
                 "('别人', 1, 'bie''ren', -1, 0, 1)"
               : "select count(*) from word");
  ASSERT_TRUE(holder.stopped());
  {
    Started learn(simArguments(home.path(), "zaijian pick:0 dianhua pick:0"),
                  home.path() / "learn");
    EXPECT_EQ(exitCode(learn.wait()), 0) << learn.err();
    EXPECT_EQ(learn.out(), "再见电话\n");
    const std::vector<std::string> said = saidLines(learn.err());
    EXPECT_LE(said.size(), 1u) << learn.err();
    for (const std::string& line : said) {
      EXPECT_NE(line.find("another program"), std::string::npos) << line;
    }
    EXPECT_EQ(journalsIn(documents).size(), 1u);
  }
  holder.end(c.killed ? SIGKILL : SIGCONT);
  Started next(simArguments(home.path(), "henhao pick:0"), home.path() / "next");
  EXPECT_EQ(exitCode(next.wait()), 0) << next.err();
  EXPECT_EQ(next.out(), "很好\n");
  EXPECT_EQ(saidLines(next.err()), std::vector<std::string>{});
  for (const char* word : {"再见", "电话", "很好"}) {
    EXPECT_EQ(storedCount(store, word), 1) << word;
  }
  EXPECT_EQ(storedCount(store, "别人"), c.writes && !c.killed ? 1 : -1);
  EXPECT_EQ(journalsIn(documents), std::vector<std::string>{});
}

// Whether a run has begun to write into `home`, which holds nothing but the test's own files
// of the run's streams until then: it takes the signals itself by that time (a sanitizer
// build may spend a second before it does, when a signal still ends it as the signal would).
bool begunIn(const fs::path& home) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(home, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".out") && !name.ends_with(".err")) return true;
  }
  return false;
}

// SIGTERM at a random moment of a first start on a fresh home, the data install among them:
// the program ends soon, in order, and says nothing; what it left is what an interrupted
// install leaves, which the next start finishes in silence before it types.
TEST(SignalInFirstStartTest, AFirstStartEndsWhereItIsAndTheNextFinishesIt) {
  // How long a whole first start takes here once it has begun, for the moments to choose from.
  double whole = 0;
  {
    platform::TemporaryHome home;
    Started run(simArguments(home.path(), "nihao pick:0"), home.path() / "whole");
    ASSERT_TRUE(eventually([&] { return begunIn(home.path()) || !run.running(); }));
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(exitCode(run.wait()), 0) << run.err();
    whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> moment(0, whole);
  // Random moments, and one as soon as the install writes its first temporary.
  for (int round = 0; round < 4; ++round) {
    platform::TemporaryHome home;
    const fs::path documents = home.path() / "Documents";
    const bool inInstall = round == 0;
    const double after = inInstall ? 0 : moment(random);
    SCOPED_TRACE(inInstall ? std::string("in the install")
                           : "after " + std::to_string(after) + " s of " + std::to_string(whole));
    Started run(simArguments(home.path(), "nihao pick:0"), home.path() / "first");
    EXPECT_TRUE(eventually([&] { return begunIn(home.path()) || !run.running(); }));
    if (inInstall) {
      // Any temporary of the install ("." name ".installing") in the documents directory.
      EXPECT_TRUE(eventually([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(documents, error)) {
          if (entry.path().filename().string().ends_with(".installing")) return true;
        }
        return !run.running();
      }));
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(after));
    }
    const bool signalled = run.running();
    const auto sent = std::chrono::steady_clock::now();
    run.signal(SIGTERM);
    const auto status = run.wait();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(status.has_value());
    const int code = exitCode(status);
    EXPECT_TRUE(code == 128 + SIGTERM || (code == 0 && run.out() == "你好\n")) << code << run.err();
    EXPECT_EQ(saidLines(run.err()), std::vector<std::string>{});
    EXPECT_EQ(run.leftBehind(), std::vector<pid_t>{});
    // A sanity bound far above the moment it takes: the install no longer holds the end.
    if (signalled) {
      EXPECT_LT(took, 15) << "ended " << took << " s after the signal";
    }

    Started next(simArguments(home.path(), "nihao pick:0"), home.path() / "next");
    EXPECT_EQ(exitCode(next.wait()), 0) << next.err();
    EXPECT_EQ(next.out(), "你好\n");
    EXPECT_EQ(saidLines(next.err()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace pavona
