/*
 * Keeps a file's changes as property-list journals beside it when another process holds its lock,
 * and folds them back in at the next save. write names each journal from the file's name, the
 * process id and a process-wide counter. take lists the folder, keeps the names that match that
 * same pattern, orders them by modification time and hands each parsed one to the caller's merge.
 * remove deletes the ones take returned. isJournal is the one test of the name pattern, so the
 * names write makes and the names take reads stay in step.
 */
#include "platform/HomeJournal.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace pavona::platform {
namespace {

// An empty part is refused, so ".f.pending..3" or a name ending in a dot is no journal.
bool digitsOnly(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

HomeJournal::HomeJournal(std::filesystem::path file, std::string area)
    : file_(std::move(file)),
      area_(std::move(area)),
      prefix_("." + file_.filename().string() + ".pending.") {}

bool HomeJournal::isJournal(const std::string& name) const {
  if (!name.starts_with(prefix_)) return false;
  const std::string_view rest = std::string_view(name).substr(prefix_.size());
  // For a journal, `rest` is "<pid>.<n>"; "123.4.corrupt" fails because "4.corrupt" after the
  // first dot is not all digits.
  const std::size_t dot = rest.find('.');
  return dot != std::string_view::npos && digitsOnly(rest.substr(0, dot)) &&
         digitsOnly(rest.substr(dot + 1));
}

bool HomeJournal::write(const PlistValue& contents, const std::string& what,
                        const std::filesystem::path& lock) const {
  // One sequence for every journal of the process: two of one file never share a name.
  static std::atomic<unsigned> sequence{0};
  // Example: for "/h/dict.plist", process 812 and its third journal, the path is
  // "/h/.dict.plist.pending.812.3".
  const std::filesystem::path path = file_.parent_path() / (prefix_ + std::to_string(::getpid()) +
                                                            "." + std::to_string(++sequence));
  if (!PropertyList::writeFile(path, contents)) return false;
  // When the lock's name is already recorded as held, HomeLock has warned once already, so this
  // line drops to Info.
  Log::write(HomeLock::knownHeld(lock.string()) ? LogLevel::Info : LogLevel::Warning, area_,
             "another program holds the lock of " + lock.string() + ": " + what + " are kept in " +
                 path.filename().string() + " for the next save of it");
  return true;
}

std::vector<std::filesystem::path> HomeJournal::take(
    const std::function<bool(const PlistValue&)>& merge) const {
  struct Found {
    std::filesystem::file_time_type time;
    std::filesystem::path path;
  };
  std::vector<Found> found;
  for (const std::string& name : FileManager::contentsOfDirectory(file_.parent_path())) {
    if (!isJournal(name)) continue;
    const std::filesystem::path path = file_.parent_path() / name;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    // A journal whose time cannot be read sorts first rather than being skipped.
    found.push_back({error ? std::filesystem::file_time_type::min() : time, path});
  }
  // stable_sort keeps listing order among journals with equal times.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.time < b.time; });
  std::vector<std::filesystem::path> taken;
  for (const Found& journal : found) {
    const std::filesystem::path* path = &journal.path;
    if (FileManager::kindOf(*path) == FileKind::Missing) continue;  // another save took it
    const std::optional<std::string> bytes = FileManager::contentsAtPath(*path);
    const std::optional<PlistValue> contents = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    // A journal that cannot be read, does not parse, or that merge refuses is not returned; it is
    // logged only when it could be set aside.
    if (contents && merge(*contents)) {
      taken.push_back(*path);
      continue;
    }
    const std::optional<FileIdentity> identity = FileManager::identityOf(*path);
    const std::optional<std::filesystem::path> aside =
        identity ? FileManager::setAside(*path, *identity) : std::nullopt;
    if (aside) {
      Log::warning(area_, path->filename().string() + " is damaged: not taken in, kept aside as " +
                              aside->filename().string());
    }
  }
  return taken;
}

void HomeJournal::remove(const std::vector<std::filesystem::path>& journals) {
  for (const std::filesystem::path& journal : journals) FileManager::removeItem(journal);
}

}  // namespace pavona::platform
