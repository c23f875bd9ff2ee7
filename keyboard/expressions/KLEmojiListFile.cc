/*
 * Changes a property list file in place under a lock file kept beside it. It reads the list, lets
 * the caller change the dictionary, and writes the result to a temporary file that replaces the
 * list only if the list has not changed since it was read. When another program replaced it in
 * between, the read, change and write run again, up to five times, and the change is told it is a
 * retry.
 */
#include "keyboard/expressions/KLEmojiListFile.h"

#include <optional>
#include <string>

#include "platform/FileSnapshot.h"
#include "platform/FileWriter.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"

namespace pavona {

using platform::FileSnapshot;
using platform::FileWriter;
using platform::Log;
using platform::PlistValue;
using platform::PropertyList;
using platform::SaveSteps;

namespace {

constexpr const char* kListFileArea = "expressions";
// Other programs replacing the list between this one's read and its rename, each time.
constexpr int kListFileAttempts = 5;

}  // namespace

// For /dir/list.plist the lock is /dir/.list.plist.lock, a hidden file in the same directory.
std::filesystem::path KLEmojiListFile::lockName(const std::filesystem::path& path) {
  return path.parent_path() / ("." + path.filename().string() + ".lock");
}

KLEmojiListFile::Result KLEmojiListFile::update(const std::filesystem::path& path,
                                                const Change& change) {
  const std::string name = path.filename().string();
  const platform::HomeLock lock(
      lockName(path), platform::HomeLock::Wait::Bounded,
      "another program holds the lock of " + name + "; its update is left to the next one");
  // When another program holds the lock, nothing is read or written and the caller gets Held.
  if (lock.heldElsewhere()) return Result::Held;
  for (int attempt = 0; attempt < kListFileAttempts; ++attempt) {
    FileSnapshot snapshot(path);
    std::string bytes;
    const FileSnapshot::Read read = snapshot.read(bytes);
    if (read == FileSnapshot::Read::Unreadable) {
      Log::warning(kListFileArea, "could not read " + name);
      return Result::Failed;
    }
    // A missing file, or a root that is not a dictionary, is neither created nor replaced: the
    // caller gets NoList.
    if (read == FileSnapshot::Read::Missing) return Result::NoList;
    std::optional<PlistValue> parsed = PropertyList::parse(bytes);
    if (!parsed || parsed->dictionary() == nullptr) return Result::NoList;
    PlistValue::Dictionary list = std::move(*parsed->dictionary());
    SaveSteps::reach(name, "read");
    // The second argument is true on retries; a change that reports nothing to do ends with
    // Unchanged and leaves the file as it is.
    if (!change(list, attempt > 0)) return Result::Unchanged;
    SaveSteps::reach(name, "merged");
    const std::string serialized = PropertyList::serialize(PlistValue(std::move(list)));
    if (serialized.empty()) {  // a change keeps only what a list can store
      Log::error(kListFileArea, "cannot serialise " + name);
      return Result::Failed;
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    FileWriter writer(path, temporary);
    writer.write(serialized);
    SaveSteps::reach(name, "written");
    // The temporary file replaces the list only if the snapshot sees no change since the read.
    if (writer.commitIf([&snapshot] { return !snapshot.changed(); })) return Result::Stored;
    // A failed commit with the target unchanged is a write error and ends here; a changed target
    // starts the next attempt.
    if (!writer.targetChanged()) {
      writer.report(kListFileArea);
      return Result::Failed;
    }
  }
  Log::warning(kListFileArea, "could not store " + name + ": other programs kept replacing it");
  return Result::Failed;
}

}  // namespace pavona
