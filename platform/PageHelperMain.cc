// The kit's page process: reads, lays out and paints one web page for a program that should
// not run a page's work itself. Reads one request on standard input until it ends (the page,
// the width and viewport to lay it out at), writes the page as it shows, or why it cannot be
// shown, on standard output (platform/WebPage.h). The program that starts it holds it to its
// processor time, address space and a deadline: a page that goes past them ends it.
#include <string>

#include <unistd.h>

#include "platform/HelperStreams.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Log.h"
#include "platform/WebPage.h"
#include "platform/WebPageRender.h"

namespace {

// The page, the request's other fields and room to spare.
constexpr std::size_t kMaxRequest = pavona::platform::HtmlPageLimits::kMaxBytes + (64u << 10);

}  // namespace

int main() {
  using namespace pavona::platform;
  // Why a page is not shown goes back in the reply: the program that shows it says so once.
  Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  std::string input;
  if (!readAllFrom(STDIN_FILENO, &input, kMaxRequest))
    return writeAllTo(STDOUT_FILENO, WebPage::encodeFailure("the page is too large")) ? 0 : 1;
  // Ends as soon as the reply is out: the page and all it made go with the process.
  answerWebPageRequest(
      input, [](const std::string& reply) { ::_exit(writeAllTo(STDOUT_FILENO, reply) ? 0 : 1); });
  return 1;  // not reached
}
