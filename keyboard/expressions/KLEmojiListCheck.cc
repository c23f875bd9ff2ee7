#include "keyboard/expressions/KLEmojiListCheck.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"

namespace pavona {
namespace {

// What tells one version of a file from another without reading it.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

struct Known {
  std::mutex mutex;
  std::map<std::string, Stamp> readable;  // by path: the file as it was when it last read well
  std::atomic<std::size_t> reads{0};
};

Known& known() {
  static Known* all = new Known;  // used from background queues until the process ends
  return *all;
}

}  // namespace

bool KLEmojiListCheck::reads(const std::filesystem::path& path) {
  Known& all = known();
  // Taken before the read: a change while it reads shows as a change next time.
  const std::optional<Stamp> stamp = stampOf(path);
  if (stamp) {
    std::lock_guard lock(all.mutex);
    auto it = all.readable.find(path.string());
    if (it != all.readable.end() && it->second == *stamp) return true;
  }
  ++all.reads;
  const auto bytes = platform::FileManager::contentsAtPath(path);
  const bool readable = bytes && platform::PropertyList::parse(*bytes).has_value();
  std::lock_guard lock(all.mutex);
  if (readable && stamp) {
    all.readable[path.string()] = *stamp;
  } else {
    all.readable.erase(path.string());
  }
  return readable;
}

std::size_t KLEmojiListCheck::readCount() { return known().reads.load(); }

}  // namespace pavona
