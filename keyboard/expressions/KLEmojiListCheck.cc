#include "keyboard/expressions/KLEmojiListCheck.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"

namespace pavona {
namespace {

// What tells one version of a list from another without reading it: the identity of a plain
// file (never a link's, which stays the same while what it leads to changes).
std::optional<platform::FileIdentity> stampOf(const std::filesystem::path& path) {
  if (platform::FileManager::kindOf(path) != platform::FileKind::File) return std::nullopt;
  return platform::FileManager::identityOf(path);
}

struct Known {
  std::mutex mutex;
  // By path: the file as it was when it last read well.
  std::map<std::string, platform::FileIdentity> readable;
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
  const std::optional<platform::FileIdentity> stamp = stampOf(path);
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
