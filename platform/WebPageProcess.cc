#include "platform/WebPageProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/DispatchQueue.h"
#include "platform/HelperProcess.h"
#include "platform/Log.h"
#include "platform/PageThreadSupervisor.h"
#include "platform/RunLoop.h"

namespace pavona::platform {
namespace {

WebPageProcess::Figures& lastFiguresRecord() {
  static WebPageProcess::Figures figures;
  return figures;
}

std::mutex& commandLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& installedCommand() {
  static std::vector<std::string> command;
  return command;
}

// Set from here, before the process is given anything to work on: its bounds do not depend
// on the program it runs. It writes no file and starts no process (its filter lets none
// start; the bound on a user's processes counts every thread of the user's, so it is not set
// here: its threads are bounded by PageThreadSupervisor). Its processor time is bounded for its
// life here, and for each band by the session.
bool bound(pid_t pid) {
  const auto seconds = static_cast<rlim_t>(WebPageProcess::kMaxLifeProcessorSeconds);
  const rlimit processor{seconds, seconds};
  const rlimit memory{WebPageProcess::kMaxAddressSpace, WebPageProcess::kMaxAddressSpace};
  const rlimit files{WebPageProcess::kMaxOpenFiles, WebPageProcess::kMaxOpenFiles};
  const rlimit none{0, 0};
  return ::prlimit(pid, RLIMIT_CPU, &processor, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_AS, &memory, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_CORE, &none, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_NOFILE, &files, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_FSIZE, &none, nullptr) == 0;
}

// The process's whole environment. A page of a few hundred kilobytes makes a few hundred
// thousand elements of the HTML engine, each of some hundred bytes, and the first touch of
// each page of that memory costs: the process's heap in large pages, grown 32 MB at a time and
// never handed back (what the measuring parse frees serves the engine), takes a tenth of the
// faults and a third less processor time.
std::vector<std::string> pageEnvironment() {
  return {
      "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304:"
      "glibc.malloc.top_pad=33554432:glibc.malloc.trim_threshold=134217728",
      std::string(WebPageProcess::kParentVariable) + "=" + std::to_string(::getpid())};
}

// The pages' own threads: a band is asked for at a time, and a newer one ends the older.
std::shared_ptr<DispatchQueue> pageQueue() {
  static const std::shared_ptr<DispatchQueue> queue =
      std::make_shared<DispatchQueue>("web pages", 2);
  return queue;
}

// The first line of what the process said that holds something, escaped and cut short.
std::string firstLine(const std::string& said) {
  const std::size_t start = std::min(said.find_first_not_of("\r\n \t"), said.size());
  return Log::escape(said.substr(start, said.find('\n', start) - start), 600);
}

// Why a page process that ended without a page did, from how it ended and what it said last.
std::string whyItEnded(int status, double processorSeconds, const std::string& said) {
  std::string why;
  if (status != -1 && WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU ||
        (signal == SIGKILL && processorSeconds >= WebPageProcess::kMaxLifeProcessorSeconds - 0.05))
      why = "the page takes too long to show (past its processor bound for the page)";
    else if (signal == SIGABRT)
      why = "the page process aborted";
    else
      why = "the page process ended on " + (sigabbrev_np(signal)
                                                ? "SIG" + std::string(sigabbrev_np(signal))
                                                : "signal " + std::to_string(signal));
  } else if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    why = "the page process failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  } else {
    why = "the page process ended without a page";
  }
  const std::string line = firstLine(said);
  if (!line.empty()) why += "; it said: " + line;
  return why;
}

}  // namespace

std::string WebPageProcess::path() {
#ifdef PAVONA_PAGE_HELPER
  static const std::string path = helperProgramPath("pavona-page", PAVONA_PAGE_HELPER);
#else
  static const std::string path = helperProgramPath("pavona-page", nullptr);
#endif
  return path;
}

WebPageProcess::Figures WebPageProcess::lastFigures() {
  std::lock_guard hold(commandLock());
  return lastFiguresRecord();
}

std::vector<std::string> WebPageProcess::setCommand(std::vector<std::string> command) {
  std::lock_guard hold(commandLock());
  std::swap(installedCommand(), command);
  return command;
}

WebPageProcess::Result WebPageProcess::render(const WebPage::Request& request,
                                              const std::function<bool()>& wanted) {
  WebPageSession session(request.html);
  return session.band(request, wanted);
}

WebPageSession::WebPageSession(std::string html) : html_(std::move(html)) {}

WebPageSession::~WebPageSession() = default;

bool WebPageSession::failed() const {
  std::lock_guard hold(lock_);
  return !failure_.empty();
}

void WebPageSession::close() {
  closed_ = true;
  std::lock_guard hold(processLock_);
  if (process_) process_->end();
}

WebPageProcess::Result WebPageSession::fail(std::string why) {
  failure_ = why;
  std::lock_guard hold(processLock_);
  if (process_) process_->end();
  return why;
}

namespace {

// A frame: its size in four bytes, least first, then its bytes.
std::string framed(const std::string& bytes) {
  std::string out(4, '\0');
  const auto size = static_cast<std::uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return out + bytes;
}

// The size a frame's head gives, or none before it has come.
std::optional<std::size_t> frameSize(const std::string& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return size;
}

// The processor seconds a process has used so far; `fallback` once it cannot be read.
double processorSeconds(pid_t pid, double fallback) {
  clockid_t clock;
  timespec used{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
    return fallback;
  return used.tv_sec + used.tv_nsec / 1e9;
}

}  // namespace

WebPageProcess::Result WebPageSession::band(WebPage::Request request,
                                            const std::function<bool()>& wanted) {
  std::lock_guard hold(lock_);
  if (!failure_.empty()) return failure_;
  if (closed_) return fail("the page is no longer wanted");
  if (!request.sound()) return std::string("the view is too large to paint");
  {
    std::lock_guard holdProcess(processLock_);
    if (!process_) {
      std::vector<std::string> command;
      {
        std::lock_guard holdCommand(commandLock());
        command = installedCommand();
      }
      if (command.empty()) command = {WebPageProcess::path()};
      if (command.front().empty()) {
        failure_ = "there is no page process";
        return failure_;
      }
      // The socket its threads' listener comes on (PageThreadSupervisor).
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        failure_ = "the page process cannot start";
        return failure_;
      }
      process_ = std::make_unique<HelperSession>();
      const bool started = process_->start(command, pageEnvironment(), bound, ends[1]);
      ::close(ends[1]);
      if (!started) {
        ::close(ends[0]);
        failure_ = "the page process cannot start";
        return failure_;
      }
      supervisor_ = std::make_unique<PageThreadSupervisor>(process_->pid(), ends[0]);
    }
  }
  HelperSession& process = *process_;
  request.html = sentPage_ ? std::string() : html_;
  sentPage_ = true;
  const pid_t pid = process.pid();
  const double before = processorSeconds(pid, 0);
  double now = before;
  bool overBound = false;
  auto stop = [&] {
    if (closed_ || (wanted && !wanted())) return true;
    now = processorSeconds(pid, now);
    overBound = now - before > WebPageProcess::kMaxProcessorSeconds;
    return overBound;
  };
  // The process's own peak comes first in each reply (what the system counts for it holds
  // ours, from before it started).
  constexpr std::size_t kPeakBytes = 8;
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(WebPageProcess::kMaxSeconds));
  const HelperOutcome outcome = process.exchange(
      framed(request.encode()), 4 + kPeakBytes + request.maxReply(), deadline,
      [](const std::string& bytes) {
        const auto size = frameSize(bytes);
        return size && bytes.size() >= 4 + *size;
      },
      stop, &reply);
  const auto size = frameSize(reply);
  const bool whole = outcome == HelperOutcome::kReplied && size && reply.size() == 4 + *size &&
                     *size >= kPeakBytes;
  std::uint64_t peakKilobytes = 0;
  if (whole) std::memcpy(&peakKilobytes, reply.data() + 4, kPeakBytes);
  double life = processorSeconds(pid, now);
  int status = -1;
  if (!whole) {
    rusage usage{};
    status = process.wait(&usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    life = std::max(life, seconds(usage.ru_utime) + seconds(usage.ru_stime));
  }
  {
    std::lock_guard holdCommand(commandLock());
    lastFiguresRecord() = {life - before, whole ? peakKilobytes / 1024.0 : -1.0, life};
  }
  const std::string said = process.errors();
  // One line for a page not shown (the caller says it), what the process said within it.
  const std::string saying = said.empty() ? std::string() : "; it said: " + firstLine(said);
  if (!whole) {
    switch (outcome) {
      case HelperOutcome::kNotStarted:
        return fail("the page process cannot start" + saying);
      case HelperOutcome::kTimedOut:
        return fail("the page takes too long to show" + saying);
      case HelperOutcome::kTooLarge:
        return fail("the page is too large to show" + saying);
      case HelperOutcome::kCancelled:
        if (overBound)
          return fail("the page takes too long to show (past its processor bound)" + saying);
        return fail("the page is no longer wanted");
      case HelperOutcome::kReplied:
        break;
    }
    return fail(whyItEnded(status, life, said));
  }
  auto result = WebPage::decodeReply(std::string_view(reply).substr(4 + kPeakBytes), request);
  if (auto* why = std::get_if<std::string>(&result)) {
    // A process that answers what is not a page is not asked again.
    if (*why == WebPage::kNotAPage) return fail(*why + saying);
    *why += saying;
  } else if (!said.empty()) {
    Log::warning("web", "the page process said: " + firstLine(said));
  }
  return result;
}

void WebPageSession::bandLater(WebPage::Request request, Owner owner, std::function<bool()> wanted,
                               std::function<void(WebPageProcess::Result)> done) {
  auto stillWanted = [owner, wanted = std::move(wanted)] {
    return owner.alive() && (!wanted || wanted());
  };
  pageQueue()->async([self = shared_from_this(), request = std::move(request), owner, stillWanted,
                      done = std::move(done)]() mutable {
    if (!stillWanted()) return;
    auto result = std::make_shared<WebPageProcess::Result>(self->band(std::move(request)));
    if (!stillWanted()) return;
    RunLoop::main()->post(
        [result, stillWanted, done = std::move(done)] {
          if (stillWanted()) done(std::move(*result));
        },
        owner);
  });
}

}  // namespace pavona::platform
