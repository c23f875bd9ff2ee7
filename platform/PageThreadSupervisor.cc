#include "platform/PageThreadSupervisor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pavona::platform {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The listener the process sends with one byte; -1 when what came holds none (or the process
// ended first), none yet while nothing has come.
std::optional<int> receiveListener(int socket) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return std::nullopt;
  if (got <= 0) return -1;
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
       part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS &&
        part->cmsg_len == CMSG_LEN(sizeof(int))) {
      int listener = -1;
      std::memcpy(&listener, CMSG_DATA(part), sizeof listener);
      return listener;
    }
  }
  return -1;
}

// The process's threads now, as its status says (one count, taken at once); -1 when unknown.
int threadCount(int status) {
  char text[4096];
  const ssize_t got = status < 0 ? -1 : ::pread(status, text, sizeof text - 1, 0);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* line = std::strstr(text, "\nThreads:");
  return line ? std::atoi(line + 9) : -1;
}

}  // namespace

PageThreadSupervisor::PageThreadSupervisor(pid_t pid, int socket) : socket_(socket) {
  // Opened while the process is an unreaped child of ours: these name it and no later one.
  const std::string folder = "/proc/" + std::to_string(pid);
  process_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  status_ = process_ < 0 ? -1 : ::openat(process_, "status", O_RDONLY | O_CLOEXEC);
  // Without these the listener is never taken: the process starts no thread.
  if (status_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    closeIfOpen(socket_);
    return;
  }
  thread_ = std::thread([this] { run(); });
}

PageThreadSupervisor::~PageThreadSupervisor() {
  if (thread_.joinable()) {
    (void)!::write(wake_[1], "", 1);
    thread_.join();
  }
  for (int* fd : {&socket_, &process_, &status_, &wake_[0], &wake_[1]}) closeIfOpen(*fd);
}

// Each start is answered in turn. A start let go on is counted as one more thread until its
// caller is seen past it (it asks again, or it has ended), since the new thread may not be in
// the count yet; a caller that never asks again stays counted, which errs towards refusing by
// at most one thread for each thread that started one. So the process never holds more than
// kMaxThreads threads, however many of its threads ask at once.
void PageThreadSupervisor::run() {
  seccomp_notif_sizes sizes{};
  if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
    closeIfOpen(socket_);  // no listener can be answered: none is taken
    return;
  }
  std::vector<char> requestBuffer(
      std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
  std::vector<char> responseBuffer(
      std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  auto* request = reinterpret_cast<seccomp_notif*>(requestBuffer.data());
  auto* response = reinterpret_cast<seccomp_notif_resp*>(responseBuffer.data());
  std::vector<pid_t> letGo;  // callers of starts let go on and not seen past them yet
  int listener = -1;
  auto admits = [&](pid_t caller) {
    std::erase(letGo, caller);
    std::erase_if(letGo, [&](pid_t other) {
      const std::string task = "task/" + std::to_string(other);
      return ::faccessat(process_, task.c_str(), F_OK, 0) != 0;
    });
    const int threads = threadCount(status_);
    return threads > 0 && threads + static_cast<int>(letGo.size()) < kMaxThreads;
  };
  for (;;) {
    const int watched = listener >= 0 ? listener : socket_;
    pollfd watches[2] = {{wake_[0], POLLIN, 0}, {watched, POLLIN, 0}};
    if (::poll(watches, watched >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watches[0].revents != 0) break;
    const short events = watches[1].revents;
    if (watched < 0 || events == 0) continue;
    if (listener < 0) {
      const std::optional<int> received = receiveListener(socket_);
      if (!received) continue;
      listener = *received;
      closeIfOpen(socket_);
      continue;
    }
    if (!(events & POLLIN)) {  // the process has gone
      closeIfOpen(listener);
      continue;
    }
    std::memset(requestBuffer.data(), 0, requestBuffer.size());
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0) continue;  // withdrawn
    const bool admitted = admits(static_cast<pid_t>(request->pid));
    // The count was of this process only while the caller still waits on its answer.
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &request->id) != 0) continue;
    std::memset(responseBuffer.data(), 0, responseBuffer.size());
    response->id = request->id;
    if (admitted) {
      // The call's flags are in its registers, read once by the kernel: what was judged is
      // what runs.
      response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      letGo.push_back(static_cast<pid_t>(request->pid));
    } else {
      response->error = -EAGAIN;
      ++refused_;
    }
    (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response);
  }
  closeIfOpen(listener);
}

}  // namespace pavona::platform
