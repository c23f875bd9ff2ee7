#include "platform/WebPageProcess.h"

#include <chrono>
#include <mutex>

#include <sys/resource.h>

#include "platform/HelperProcess.h"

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
// on the program it runs.
bool bound(pid_t pid) {
  const auto seconds = static_cast<rlim_t>(WebPageProcess::kMaxProcessorSeconds);
  const rlimit processor{seconds, seconds};
  const rlimit memory{WebPageProcess::kMaxAddressSpace, WebPageProcess::kMaxAddressSpace};
  const rlimit noCore{0, 0};
  return ::prlimit(pid, RLIMIT_CPU, &processor, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_AS, &memory, nullptr) == 0 &&
         ::prlimit(pid, RLIMIT_CORE, &noCore, nullptr) == 0;
}

// A page of a few hundred kilobytes makes a few hundred thousand elements of the HTML engine,
// each of some hundred bytes, and the first touch of each page of that memory costs: the
// process's heap in large pages, grown 32 MB at a time and never handed back (what the
// measuring parse frees serves the engine), takes a tenth of the faults and a third less
// processor time.
const std::vector<std::string>& pageEnvironment() {
  static const std::vector<std::string> environment = {
      "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304:"
      "glibc.malloc.top_pad=33554432:glibc.malloc.trim_threshold=134217728"};
  return environment;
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

std::variant<WebPage, std::string> WebPageProcess::render(const std::string& html, double width,
                                                          double viewport) {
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
  std::string reply;
  rusage usage{};
  const HelperOutcome outcome =
      exchangeWithHelper(command, WebPage::Request{html, width, viewport}.encode(), kMaxReply,
                         deadline, {}, &reply, bound, &usage, pageEnvironment());
  {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    std::lock_guard hold(commandLock());
    lastFiguresRecord() = {seconds(usage.ru_utime) + seconds(usage.ru_stime),
                           static_cast<double>(usage.ru_maxrss) / 1024};
  }
  switch (outcome) {
    case HelperOutcome::kReplied:
      break;
    case HelperOutcome::kNotStarted:
      return std::string("the page process cannot start");
    case HelperOutcome::kTimedOut:
      return std::string("the page takes too long to show");
    case HelperOutcome::kTooLarge:
    case HelperOutcome::kCancelled:
      return std::string("the page is too large to show");
  }
  // A process ended by a bound says nothing, or less than a page.
  if (reply.empty()) return std::string("the page takes too much to show");
  return WebPage::decodeReply(reply);
}

}  // namespace pavona::platform
