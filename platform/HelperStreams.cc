/*
 * Reads a descriptor to its end and writes a string whole, retrying any read or write a signal
 * interrupts; each reports failure only as false.
 */
#include "platform/HelperStreams.h"

#include <cerrno>

#include <unistd.h>

namespace pavona::platform {

bool readAllFrom(int fd, std::string* into, std::size_t most) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    into->append(buffer, static_cast<std::size_t>(got));
    // The limit counts what `into` held before the call, and is checked after the append, so a
    // refused read may leave up to 64 KiB past `most` in it.
    if (into->size() > most) return false;
  }
}

bool writeAllTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace pavona::platform
