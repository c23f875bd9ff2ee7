// The kit's transfer helper: runs one HTTP exchange for a program that should not map the
// HTTP library and its TLS stack itself, as a phone's transfer service does for its apps.
// Reads one encoded request on standard input until it ends, writes the encoded reply on
// standard output (platform/HttpWire.h).
#include <cerrno>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/CurlExchange.h"
#include "platform/HelperStreams.h"
#include "platform/HttpWire.h"

namespace {

// The largest request taken: a few form fields or one uploaded file.
constexpr std::size_t kMaxRequest = 64u << 20;

// The helper leads a process group of its own (so that a time-out ends it whole), which keeps
// a signal to its program's group from reaching it. So it ends when its program does, however
// that ends: the program holds the other end of the socket that is our standard input and
// output, and the kernel closes that end when the program dies; the socket then hangs up.
// The program only half-closes it once the request is sent, which reads as the end of input,
// not as a hang-up.
void endWithTheProgram() {
  std::thread([] {
    pollfd watch{STDIN_FILENO, 0, 0};  // hang-ups and errors are reported without asking
    for (;;) {
      const int ready = ::poll(&watch, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) _exit(1);
    }
  }).detach();
}

}  // namespace

int main() {
  using namespace pavona::platform;
  endWithTheProgram();
  // A transfer is background work: the helper yields the processor to the keyboard, which
  // asks for its updates as it appears, while the first keystroke is being warmed for.
  setpriority(PRIO_PROCESS, 0, 10);
  std::string input;
  HttpResponse response;
  if (!readAllFrom(STDIN_FILENO, &input, kMaxRequest)) {
    response.error = "request to the HTTP helper unreadable";
  } else if (auto request = decodeHttpRequest(input)) {
    response = curlExchange(*request);
  } else {
    response.error = "request to the HTTP helper malformed";
  }
  return writeAllTo(STDOUT_FILENO, encodeHttpResponse(response)) ? 0 : 1;
}
