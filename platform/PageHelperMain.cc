// The kit's page process: reads, lays out and paints one web page for a program that should
// not run a page's work itself. Gives up its rights first (PageSandbox.h), then answers the
// requests that come on standard input, each framed as a count of bytes (four, least first)
// and then WebPage::Request's bytes: the first carries the page, the rest ask for other bands
// of it (WebPageRenderer). Each reply on standard output is framed the same way and holds the
// process's own peak memory followed by the band of the page as it shows, or why it cannot be
// shown (platform/WebPage.h). It ends when its input does. The program that starts it holds it
// to its processor time, address space, open files and deadlines: a page that goes past them
// ends it.
#include <cerrno>
#include <csignal>
#include <cstdint>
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
  std::string framed(4 + sizeof peak, '\0');
  const auto size = static_cast<std::uint32_t>(sizeof peak + bytes.size());
  for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  std::memcpy(framed.data() + 4, &peak, sizeof peak);
  return pavona::platform::writeAllTo(STDOUT_FILENO, framed) &&
         pavona::platform::writeAllTo(STDOUT_FILENO, bytes);
}

// Reads exactly `size` bytes; false at the input's end or when reading fails.
bool readExactly(std::size_t size, std::string* into) {
  into->resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(STDIN_FILENO, into->data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

int main() {
  using namespace pavona::platform;
  // A standard error closed by the program reading it (it reads a few lines at most) fails
  // the writes to it instead of ending the process.
  ::signal(SIGPIPE, SIG_IGN);
  statusFile = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  // A process that cannot wall itself in reads no page; why goes back as its reply, the one
  // line the program showing the page says.
  if (auto why = enterPageSandbox())
    return reply(WebPage::encodeFailure("the page process cannot wall itself in: " + *why)) ? 0 : 1;
  // Why a page is not shown goes back in the reply: the program that shows it says so once.
  Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  WebPageRenderer renderer;
  std::string head, request;
  while (readExactly(4, &head)) {
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
      size |= std::uint32_t{static_cast<unsigned char>(head[i])} << (8 * i);
    if (size > kMaxRequest) {
      reply(WebPage::encodeFailure("the page is too large"));
      break;
    }
    if (!readExactly(size, &request) || !reply(renderer.answer(request))) break;
  }
  // The page and all it made go with the process, not taken apart element by element.
  ::_exit(0);
}
