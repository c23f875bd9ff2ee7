#pragma once
// How a data builder puts what it makes into place. Each output is written to a temporary
// beside it (named after the process, so two builds of one tree never share one), and only once
// every output is made are the temporaries renamed over the outputs: a builder that fails or is
// killed midway leaves the old files or none, never a torn one, and make runs it again. A build
// reading an output meanwhile reads the old file or the new one.
//
// Each output is dated when the builder started, not when it ended: an input replaced while the
// builder read the old one is then newer than what was made from it, and the next build makes
// it again (dated at the end, it would pass as up to date).
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pavona::tools {

class GeneratedFiles {
 public:
  using Path = std::filesystem::path;

  // The kernel dates files by its coarse clock; a tick early, so that an input written in the
  // tick the builder started in counts as newer (one needless run at worst, never a stale file).
  GeneratedFiles() {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start_);
    if (start_.tv_nsec > 0) {
      --start_.tv_nsec;
    } else {
      --start_.tv_sec;
      start_.tv_nsec = 999999999;
    }
  }
  ~GeneratedFiles() {
    std::error_code ec;
    for (const auto& file : files_) std::filesystem::remove(file.second, ec);
  }
  GeneratedFiles(const GeneratedFiles&) = delete;
  GeneratedFiles& operator=(const GeneratedFiles&) = delete;

  /// The temporary through which `target` is written, by any means (a database or an archive
  /// opens it by name). Temporaries of the target left by a killed run are removed first.
  Path temporary(const Path& target) {
    for (const auto& file : files_)
      if (file.first == target) return file.second;
    removeLeftovers(target);
    Path temporary = target;
    temporary += ".tmp." + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    files_.emplace_back(target, temporary);
    return temporary;
  }

  /// Writes `bytes` as the whole of `target`'s temporary.
  bool write(const Path& target, std::string_view bytes, std::string* error) {
    const Path path = temporary(target);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "cannot create " + path.string());
    bool ok = true;
    while (ok && !bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) bytes.remove_prefix(static_cast<size_t>(n));
    }
    const std::string reason = ok ? "" : std::strerror(errno);
    if (::close(fd) != 0 && ok) return fail(error, "cannot write " + path.string());
    return ok || fail(error, "cannot write " + path.string() + ": " + reason);
  }

  /// Dates every temporary and renames it over its output, the first one asked for last: make
  /// judges a rule of several outputs by its first, which thus stays old until all are in place.
  bool commit(std::string* error) {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      const timespec times[2] = {start_, start_};
      if (::utimensat(AT_FDCWD, it->second.c_str(), times, 0) != 0 ||
          ::rename(it->second.c_str(), it->first.c_str()) != 0)
        return fail(error,
                    "cannot put " + it->first.string() + " in place: " + std::strerror(errno));
    }
    files_.clear();
    return true;
  }

 private:
  static bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
  }

  // "<target>.tmp.<pid>" (and a database's "-journal" beside it) of a process that is gone.
  static void removeLeftovers(const Path& target) {
    const std::string prefix = target.filename().string() + ".tmp.";
    std::error_code ec;
    const Path folder = target.has_parent_path() ? target.parent_path() : Path(".");
    std::vector<Path> gone;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      int pid = 0;
      const char* digits = name.data() + prefix.size();
      auto [last, parsed] = std::from_chars(digits, name.data() + name.size(), pid);
      if (parsed != std::errc() || last == digits || pid <= 0) continue;
      if (::kill(pid, 0) != 0 && errno == ESRCH) gone.push_back(it->path());
    }
    for (const Path& path : gone) std::filesystem::remove(path, ec);
  }

  timespec start_{};
  std::vector<std::pair<Path, Path>> files_;  // output, temporary
};

}  // namespace pavona::tools
