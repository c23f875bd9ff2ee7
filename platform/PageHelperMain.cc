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
  std::string reply;
  if (!readAllFrom(STDIN_FILENO, &input, kMaxRequest)) {
    reply = WebPage::encodeFailure("the page is too large");
  } else {
    reply = answerWebPageRequest(input);
  }
  return writeAllTo(STDOUT_FILENO, reply) ? 0 : 1;
}
