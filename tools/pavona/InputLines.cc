/*
 * Buffers standard input and hands it out one line at a time. Each wait is a poll on stdin and,
 * when Termination has one, its wake descriptor, so a termination request ends the wait.
 */
#include "tools/pavona/InputLines.h"

#include <cerrno>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "platform/Termination.h"

namespace pavona::tools {

std::optional<std::string> InputLines::next() {
  using platform::Termination;
  for (;;) {
    if (Termination::requested()) return std::nullopt;
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    if (ended_) {
      if (buffered_.empty()) return std::nullopt;
      return std::exchange(buffered_, std::string());
    }
    pollfd watch[2] = {{STDIN_FILENO, POLLIN, 0}, {Termination::wakeDescriptor(), POLLIN, 0}};
    // A negative wake descriptor means there is none; only stdin is watched then.
    const nfds_t count = watch[1].fd >= 0 ? 2 : 1;
    if (::poll(watch, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // Nothing to read on stdin, only the wake: the loop's first check sees the request.
    if (watch[0].revents == 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      ended_ = true;
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace pavona::tools
