// The kit's page process: reads, lays out and paints one web page for a program that should
// not run a page's work itself. Reads one request on standard input until it ends (the page,
// the width and viewport to lay it out at), writes the page as it shows, or why it cannot be
// shown, on standard output (platform/WebPage.h). The program that starts it holds it to its
// processor time, address space and a deadline: a page that goes past them ends it.
#include <cerrno>
#include <string>

#include <unistd.h>

#include "platform/HtmlPageLimits.h"
#include "platform/Log.h"
#include "platform/WebPage.h"
#include "platform/WebPageRender.h"

namespace {

// The page, the request's other fields and room to spare.
constexpr std::size_t kMaxRequest = pavona::platform::HtmlPageLimits::kMaxBytes + (64u << 10);

bool readAll(int fd, std::string* into) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    into->append(buffer, static_cast<std::size_t>(got));
    if (into->size() > kMaxRequest) return false;
  }
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main() {
  using namespace pavona::platform;
  // Why a page is not shown goes back in the reply: the program that shows it says so once.
  Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  std::string input;
  std::string reply;
  if (!readAll(STDIN_FILENO, &input)) {
    reply = WebPage::encodeFailure("the page is too large");
  } else {
    reply = answerWebPageRequest(input);
  }
  return writeAll(STDOUT_FILENO, reply) ? 0 : 1;
}
