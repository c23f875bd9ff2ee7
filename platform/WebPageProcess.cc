#include "platform/WebPageProcess.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/DispatchQueue.h"
#include "platform/HelperProcess.h"
#include "platform/Log.h"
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
// on the program it runs. It writes no file and starts no process (its own threads count
// towards the processes of the user, so that bound is left to its filter, which lets none
// start).
bool bound(pid_t pid) {
  const auto seconds = static_cast<rlim_t>(WebPageProcess::kMaxProcessorSeconds);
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

// The first line of what the process said, escaped and cut short.
std::string firstLine(const std::string& said) {
  return Log::escape(said.substr(0, said.find('\n')), 300);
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
  if (!request.sound()) return std::string("the view is too large to paint");
  std::vector<std::string> command;
  {
    std::lock_guard hold(commandLock());
    command = installedCommand();
  }
  if (command.empty()) command = {path()};
  if (command.front().empty()) return std::string("there is no page process");
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(kMaxSeconds));
  std::string reply, said;
  rusage usage{};
  HelperConfinement confinement;
  confinement.errors = &said;
  // The process's own peak comes first in its reply (what the system counts for it holds
  // ours, from before it started).
  constexpr std::size_t kPeakBytes = 8;
  const HelperOutcome outcome =
      exchangeWithHelper(command, request.encode(), request.maxReply() + kPeakBytes, deadline,
                         wanted, &reply, bound, &usage, pageEnvironment(), &confinement);
  std::uint64_t peakKilobytes = 0;
  if (reply.size() >= kPeakBytes) std::memcpy(&peakKilobytes, reply.data(), kPeakBytes);
  {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    std::lock_guard hold(commandLock());
    lastFiguresRecord() = {seconds(usage.ru_utime) + seconds(usage.ru_stime),
                           reply.size() >= kPeakBytes ? peakKilobytes / 1024.0 : -1.0};
  }
  if (!said.empty()) Log::warning("web", "the page process said: " + firstLine(said));
  switch (outcome) {
    case HelperOutcome::kReplied:
      break;
    case HelperOutcome::kNotStarted:
      return std::string("the page process cannot start");
    case HelperOutcome::kTimedOut:
      return std::string("the page takes too long to show");
    case HelperOutcome::kTooLarge:
      return std::string("the page is too large to show");
    case HelperOutcome::kCancelled:
      return std::string("the page is no longer wanted");
  }
  // A process ended by a bound says nothing, or less than a page.
  if (reply.size() <= kPeakBytes) return std::string("the page takes too much to show");
  return WebPage::decodeReply(std::string_view(reply).substr(kPeakBytes), request);
}

void WebPageProcess::renderLater(WebPage::Request request, Owner owner,
                                 std::function<bool()> wanted, std::function<void(Result)> done) {
  auto stillWanted = [owner, wanted = std::move(wanted)] {
    return owner.alive() && (!wanted || wanted());
  };
  pageQueue()->async(
      [request = std::move(request), owner, stillWanted, done = std::move(done)]() mutable {
        if (!stillWanted()) return;
        auto result = std::make_shared<Result>(render(request, stillWanted));
        if (!stillWanted()) return;
        RunLoop::main()->post(
            [result, stillWanted, done = std::move(done)] {
              if (stillWanted()) done(std::move(*result));
            },
            owner);
      });
}

}  // namespace pavona::platform
