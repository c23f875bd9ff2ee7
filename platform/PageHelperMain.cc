// The kit's page process: reads, lays out and paints one web page for a program that should
// not run a page's work itself. Gives up its rights first (PageSandbox.h), then reads one
// request on standard input until it ends (the page, the width, viewport and scale to paint it
// at, where its screen lies), and writes its own peak memory followed by the band of the page
// as it shows, or why it cannot be shown, on standard output (platform/WebPage.h). The program
// that starts it holds it to its processor time, address space, open files and a deadline: a
// page that goes past them ends it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/HelperStreams.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Log.h"
#include "platform/PageSandbox.h"
#include "platform/WebPage.h"
#include "platform/WebPageRender.h"

namespace {

// The page, the request's other fields and room to spare.
constexpr std::size_t kMaxRequest = pavona::platform::HtmlPageLimits::kMaxBytes + (64u << 10);

// Opened before the rights go: where the process reads its own peak memory.
int statusFile = -1;

// The process's own peak resident memory in kilobytes (what the system counts for it after it
// ends holds the starter's, from before it started); 0 when unknown.
std::uint64_t peakKilobytes() {
  char text[4096];
  const ssize_t got = statusFile < 0 ? -1 : ::pread(statusFile, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* line = std::strstr(text, "VmHWM:");
  return line ? std::strtoull(line + 6, nullptr, 10) : 0;
}

bool reply(const std::string& bytes) {
  const std::uint64_t peak = peakKilobytes();
  std::string framed(sizeof peak, '\0');
  std::memcpy(framed.data(), &peak, sizeof peak);
  return pavona::platform::writeAllTo(STDOUT_FILENO, framed) &&
         pavona::platform::writeAllTo(STDOUT_FILENO, bytes);
}

}  // namespace

int main() {
  using namespace pavona::platform;
  statusFile = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (auto why = enterPageSandbox()) {
    std::fprintf(stderr, "pavona-page: %s\n", why->c_str());
    return 1;
  }
  // Why a page is not shown goes back in the reply: the program that shows it says so once.
  Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  std::string input;
  if (!readAllFrom(STDIN_FILENO, &input, kMaxRequest))
    return reply(WebPage::encodeFailure("the page is too large")) ? 0 : 1;
  // Ends as soon as the reply is out: the page and all it made go with the process.
  answerWebPageRequest(input, [](const std::string& bytes) { ::_exit(reply(bytes) ? 0 : 1); });
  return 1;  // not reached
}
