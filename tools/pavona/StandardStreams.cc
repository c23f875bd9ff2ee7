#include "tools/pavona/StandardStreams.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/Termination.h"

namespace pavona::tools {
namespace {

// std::cout's buffer: written to standard output in whole chunks, each write checked, since
// the streams of the library only say that something failed, and not what, by the time the
// program ends. A terminal gets each line as it ends, as it would through stdio.
class ResultsBuffer : public std::streambuf {
 public:
  ResultsBuffer() {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    lineByLine_ = ::isatty(STDOUT_FILENO) != 0;
  }

  int error() const { return error_; }
  void fail(int error) {
    if (error_ == 0) error_ = error;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    if (lineByLine_ && c == '\n' && !writeOut()) return traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::streamsize written = std::streambuf::xsputn(text, count);
    if (lineByLine_ && written > 0 &&
        traits_type::find(text, static_cast<std::size_t>(written), '\n') != nullptr) {
      if (!writeOut()) return 0;
    }
    return written;
  }

  int sync() override { return writeOut() ? 0 : -1; }

 private:
  // Writes what the buffer holds; after a failure what follows is dropped, as it cannot be
  // read in order anyway.
  bool writeOut() {
    const char* at = pbase();
    const char* end = pptr();
    while (error_ == 0 && at < end) {
      const ssize_t wrote = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(end - at));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        error_ = wrote < 0 ? errno : EIO;
        // The reader is gone (`| head -1`): nothing more can be read, so the command ends as
        // the signal would end it, in order and without a word.
        if (error_ == EPIPE) platform::Termination::request(SIGPIPE);
        break;
      }
      at += wrote;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  std::array<char, 16 * 1024> buffer_{};
  bool lineByLine_ = false;
  int error_ = 0;
};

// Never destroyed: the library flushes std::cout once more as the program's statics go.
ResultsBuffer& results() {
  static auto* buffer = new ResultsBuffer;
  return *buffer;
}

}  // namespace

void takeStandardStreams() {
  // A write to a closed pipe then fails with EPIPE, seen by the write that meets it, instead
  // of the signal ending the program at once: what it learned is still written. Blocked here,
  // before any thread starts, it is blocked in every thread (helper processes start with no
  // signal blocked).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    if (fd == STDOUT_FILENO) results().fail(EBADF);
  }
  std::cout.rdbuf(&results());
}

int finishResults() {
  std::cout.flush();
  return results().error();
}

}  // namespace pavona::tools
