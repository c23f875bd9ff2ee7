/*
 * Keeps a property-list file of settings, with one shared store per file for the standard and
 * app-group preferences. Reads go through freshLocked, which rereads the file only when its
 * snapshot says it changed and lays the unsaved changes in pending_ over what it read; writes go
 * into values_ and pending_ at once and reach the disk only in saveLocked. A save locks the
 * folder, rereads the file, merges in journals other stores left and then pending_, writes a
 * temporary file and renames it over the file only if the file is unchanged since the read, trying
 * again up to kSaveAttempts. A damaged file is set aside and an unreadable one left alone; while
 * either stays, nothing is saved and changes wait in memory.
 */
#include "platform/SettingsStore.h"

#include <optional>

#include "platform/FileManager.h"
#include "platform/FileWriter.h"
#include "platform/HomeJournal.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"

namespace pavona::platform {
namespace {

constexpr const char* kStandardName = "com.pavona.keyboard.plist";
constexpr const char* kAppGroupName = "group.com.pavona.plist";

struct SharedSlot {
  std::shared_ptr<SettingsStore> store;
  // Once a test installs a store, it is handed out whatever file the home folder now points to.
  bool installed = false;  // a test's replacement: keep it whatever the home folder is
};

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<SettingsStore> sharedFor(SharedSlot& slot, const std::filesystem::path& file) {
  std::lock_guard lock(sharedMutex());
  if (slot.installed && slot.store) return slot.store;
  // When the home folder has moved, the old store saves its unsaved changes to its own file before
  // a store for the new file replaces it.
  if (!slot.store || slot.store->filePath() != file) {
    if (slot.store) slot.store->synchronize();
    slot.store = std::make_shared<SettingsStore>(file);
  }
  return slot.store;
}

SharedSlot& standardSlot() {
  static SharedSlot slot;
  return slot;
}
SharedSlot& appGroupSlot() {
  static SharedSlot slot;
  return slot;
}

using Changes = std::map<std::string, PlistValue, std::less<>>;

// A null value marks a removal.
void applyChanges(PlistValue::Dictionary& values, const Changes& changes) {
  for (const auto& [key, value] : changes) {
    // A null removes the key, and removing an absent key does nothing; any other value replaces
    // what is there.
    if (value.isNull()) {
      values.erase(key);
    } else {
      values.insert_or_assign(key, value);
    }
  }
}

bool storable(const PlistValue& value, std::string_view key) {
  // Rejects a key holding a NUL byte or a value PropertyList will not store; the logged key is cut
  // at its first NUL.
  if (key.find('\0') == std::string_view::npos && PropertyList::isStorable(value)) return true;
  Log::warning("settings", "a NUL byte cannot be stored; left unchanged: " +
                               std::string(key.substr(0, key.find('\0'))));
  return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file)
    : file_(std::move(file)), snapshot_(file_) {
  std::lock_guard lock(mutex_);
  // Reads the file now through the same path later reads use, which can also set a damaged file
  // aside.
  freshLocked();
}

SettingsStore::~SettingsStore() {
  bool dirty;
  {
    std::lock_guard lock(mutex_);
    dirty = !pending_.empty();
  }
  // mutex_ is let go before synchronize, which takes it again; a std::mutex taken twice by one
  // thread would deadlock.
  if (dirty && !synchronize()) {
    // Another program holds the lock: what is unsaved goes into a journal of its own, which
    // the next save of the file takes in.
    std::lock_guard lock(mutex_);
    // Only a save refused for the folder lock writes a journal; other failures write none.
    if (heldElsewhere_) writeJournalLocked();
  }
}

std::shared_ptr<SettingsStore> SettingsStore::standard() {
  return sharedFor(standardSlot(), standardFile());
}

std::filesystem::path SettingsStore::standardFile() {
  // Built from the home directory on each call, so standard() sees a changed home folder as a
  // different path.
  return FileManager::homeDirectory() / "Library" / "Preferences" / kStandardName;
}

std::shared_ptr<SettingsStore> SettingsStore::appGroup() {
  return sharedFor(appGroupSlot(), FileManager::homeDirectory() / "AppGroup" / "Library" /
                                       "Preferences" / kAppGroupName);
}

void SettingsStore::setStandard(std::shared_ptr<SettingsStore> store) {
  std::lock_guard lock(sharedMutex());
  // Passing null uninstalls: the next call makes a store for the current file.
  standardSlot().installed = store != nullptr;
  standardSlot().store = std::move(store);
}

void SettingsStore::setAppGroup(std::shared_ptr<SettingsStore> store) {
  std::lock_guard lock(sharedMutex());
  appGroupSlot().installed = store != nullptr;
  appGroupSlot().store = std::move(store);
}

PlistValue::Dictionary SettingsStore::readFileLocked() const {
  // A link is not followed: what stands in the file's place is judged, not what it names.
  const FileKind kind = FileManager::kindOf(file_);
  std::string bytes;
  // Only a regular file or a missing one is read; a link, a folder or any other kind counts as
  // Unreadable.
  const FileSnapshot::Read read = kind == FileKind::File || kind == FileKind::Missing
                                      ? snapshot_.read(bytes)
                                      : FileSnapshot::Read::Unreadable;
  // No file means empty settings in good order; a save will create it.
  if (read == FileSnapshot::Read::Missing) {
    state_ = FileState::Fine;
    return {};
  }
  if (read == FileSnapshot::Read::Bytes) {
    if (std::optional<PlistValue> plist = PropertyList::parse(bytes)) {
      if (auto* values = plist->dictionary()) {
        state_ = FileState::Fine;
        return std::move(*values);
      }
    }
  }
  // Denied covers a regular file that cannot be read or a path that cannot be reached; bytes that
  // do not parse to a dictionary, and any other kind in the file's place, count as damaged.
  const bool denied = read == FileSnapshot::Read::Unreadable &&
                      (kind == FileKind::File || kind == FileKind::Unreachable);
  if (kind != FileKind::File) snapshot_.invalidate();
  const auto identity =
      read == FileSnapshot::Read::Bytes ? snapshot_.identity() : FileManager::identityOf(file_);
  // The warning is given once per file identity, not at every read of the same bad file.
  const bool fresh = said_ != identity;
  if (denied) {
    // Nothing is wrong with it: it is neither moved nor written over.
    if (fresh) {
      Log::warning("settings",
                   file_.string() + " cannot be read: settings are off; the file is left as it is");
    }
    said_ = identity;
    state_ = FileState::Denied;
  } else if (fresh || state_ != FileState::Kept) {
    state_ = FileState::Damaged;
  }
  return {};
}

void SettingsStore::setAsideLocked(bool folderLocked) const {
  // Only a damaged file is moved; a denied one stays where it is.
  if (state_ != FileState::Damaged) return;
  const FileKind kind = FileManager::kindOf(file_);
  const auto identity =
      kind == FileKind::File ? snapshot_.identity() : FileManager::identityOf(file_);
  std::optional<std::filesystem::path> aside;
  if (identity) {
    std::optional<HomeLock> lock;
    // The folder lock is taken here only when the caller does not hold it: saveLocked passes true,
    // freshLocked false.
    if (!folderLocked) lock.emplace(file_.parent_path());
    aside = FileManager::setAside(file_, *identity);
  }
  const std::string what =
      kind == FileKind::File ? " is damaged" : " is " + std::string(FileManager::describe(kind));
  // Once the file is out of the way it reads as empty and is in good order; said_ is cleared so a
  // later bad file is warned about again.
  if (aside) {
    Log::warning("settings", file_.filename().string() + what + ": kept aside as " +
                                 aside->filename().string() + "; read as empty");
    snapshot_.invalidate();
    state_ = FileState::Fine;
    said_.reset();
    return;
  }
  if (said_ != identity) {
    Log::warning("settings", file_.string() + what +
                                 " and cannot be kept aside: settings are off; the file is left "
                                 "as it is");
  }
  said_ = identity;
  // Kept: the damaged file stays, and saves refuse to write over it.
  state_ = FileState::Kept;
}

const PlistValue::Dictionary& SettingsStore::freshLocked() const {
  if (snapshot_.changed()) {
    values_ = readFileLocked();
    setAsideLocked(false);
    // Unsaved changes go back on top of every reread, so a save by another process does not hide
    // them.
    applyChanges(values_, pending_);
  }
  return values_;
}

PlistValue SettingsStore::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const PlistValue::Dictionary& values = freshLocked();
  auto it = values.find(key);
  // A missing key gives a null value, which the typed getters below turn into their defaults: 0,
  // false, 0.0 or nullopt.
  return it == values.end() ? PlistValue() : it->second;
}

std::int64_t SettingsStore::integerForKey(std::string_view key) const {
  return objectForKey(key).asInteger(0);
}

bool SettingsStore::boolForKey(std::string_view key) const {
  return objectForKey(key).asBool(false);
}

double SettingsStore::doubleForKey(std::string_view key) const {
  return objectForKey(key).asReal(0);
}

std::optional<std::string> SettingsStore::stringForKey(std::string_view key) const {
  PlistValue v = objectForKey(key);
  if (const std::string* s = v.string()) return *s;
  return std::nullopt;
}

std::optional<double> SettingsStore::dateForKey(std::string_view key) const {
  PlistValue v = objectForKey(key);
  if (const PlistValue::Date* d = v.date()) return d->secondsSince1970;
  return std::nullopt;
}

std::optional<PlistValue::Array> SettingsStore::arrayForKey(std::string_view key) const {
  PlistValue v = objectForKey(key);
  if (const PlistValue::Array* a = v.array()) return *a;
  return std::nullopt;
}

std::optional<PlistValue::Dictionary> SettingsStore::dictionaryForKey(std::string_view key) const {
  PlistValue v = objectForKey(key);
  if (const PlistValue::Dictionary* d = v.dictionary()) return *d;
  return std::nullopt;
}

void SettingsStore::setInteger(std::int64_t value, std::string_view key) {
  setObject(PlistValue(static_cast<long long>(value)), key);
}
void SettingsStore::setBool(bool value, std::string_view key) { setObject(PlistValue(value), key); }
void SettingsStore::setDouble(double value, std::string_view key) {
  setObject(PlistValue(value), key);
}
void SettingsStore::setString(std::string_view value, std::string_view key) {
  setObject(PlistValue(value), key);
}
void SettingsStore::setDate(double secondsSince1970, std::string_view key) {
  setObject(PlistValue(PlistValue::Date{secondsSince1970}), key);
}
void SettingsStore::setArray(PlistValue::Array value, std::string_view key) {
  setObject(PlistValue(std::move(value)), key);
}
void SettingsStore::setDictionary(PlistValue::Dictionary value, std::string_view key) {
  setObject(PlistValue(std::move(value)), key);
}

void SettingsStore::setObject(PlistValue value, std::string_view key) {
  // A rejected key or value leaves the store untouched.
  if (!storable(value, key)) return;
  std::lock_guard lock(mutex_);
  freshLocked();
  std::map<std::string, PlistValue, std::less<>> change{{std::string(key), value}};
  applyChanges(values_, change);
  // pending_ keeps a null for a removal, so a save erases the key from the file and a journal
  // lists it as removed.
  pending_.insert_or_assign(std::string(key), std::move(value));
}

void SettingsStore::removeObjectForKey(std::string_view key) { setObject(PlistValue(), key); }

bool SettingsStore::synchronize() {
  std::lock_guard lock(mutex_);
  // Nothing unsaved: only refresh from disk, and report success without writing.
  if (pending_.empty()) {
    freshLocked();
    return true;
  }
  return saveLocked({}, nullptr);
}

bool SettingsStore::update(std::string_view key,
                           const std::function<PlistValue(const PlistValue&)>& change) {
  // Only the key is checked here; the new value is checked inside the save, after change has seen
  // the value in the freshly merged file.
  if (!storable(PlistValue(), key)) return false;
  std::lock_guard lock(mutex_);
  return saveLocked(key, &change);
}

HomeJournal SettingsStore::journal() const { return HomeJournal(file_, "settings"); }

void SettingsStore::writeJournalLocked() {
  // Splits the unsaved changes into "set" and "removed", the shape takeJournalsLocked reads back.
  if (pending_.empty()) return;
  PlistValue::Dictionary set;
  PlistValue::Array removed;
  for (const auto& [key, value] : pending_) {
    if (value.isNull()) {
      removed.push_back(PlistValue(key));
    } else {
      set.insert_or_assign(key, value);
    }
  }
  PlistValue::Dictionary entries;
  entries.insert_or_assign("set", PlistValue(std::move(set)));
  entries.insert_or_assign("removed", PlistValue(std::move(removed)));
  journal().write(PlistValue(std::move(entries)), "the changes to " + file_.filename().string(),
                  file_.parent_path());
}

std::vector<std::filesystem::path> SettingsStore::takeJournalsLocked(
    PlistValue::Dictionary& merged) const {
  return journal().take([&merged](const PlistValue& contents) {
    const PlistValue::Dictionary* entries = contents.dictionary();
    // A journal that does not hold a dictionary is answered false and merges nothing.
    if (entries == nullptr) return false;
    Changes changes;
    if (auto it = entries->find("set"); it != entries->end() && it->second.dictionary()) {
      for (const auto& [key, value] : *it->second.dictionary())
        changes.insert_or_assign(key, value);
    }
    if (auto it = entries->find("removed"); it != entries->end() && it->second.array()) {
      for (const PlistValue& key : *it->second.array()) {
        // Entries of "removed" that are not strings are skipped.
        if (const std::string* text = key.string()) changes.insert_or_assign(*text, PlistValue());
      }
    }
    applyChanges(merged, changes);
    return true;
  });
}

bool SettingsStore::saveLocked(std::string_view key,
                               const std::function<PlistValue(const PlistValue&)>* change) {
  // The Preferences folder must exist before it can be locked.
  FileManager::createDirectory(file_.parent_path());
  // Stores of other processes on this file wait here, so no write falls between our read
  // and our rename.
  HomeLock folder(file_.parent_path());
  // Its holder (stopped, or slow) may rename what it merged at any moment: a write now would
  // be lost then, or lose what it holds. Our changes stay in memory for a later save.
  heldElsewhere_ = folder.heldElsewhere();
  if (heldElsewhere_) return false;
  // The file is renamed over only while it is the one merged (compared right before the
  // rename); one that another writer put there meanwhile (one that could not lock the
  // folder) is merged again.
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    // Each attempt reads again, so a retry merges what the other writer put there.
    PlistValue::Dictionary merged = readFileLocked();
    SaveSteps::reach(file_.filename().string(), "read");
    setAsideLocked(true);
    // A file that may not be read, or a damaged one that stays, is never written over: the
    // changes stay in memory.
    if (state_ == FileState::Denied || state_ == FileState::Kept) return false;
    const std::vector<std::filesystem::path> journals =
        folder.locked() ? takeJournalsLocked(merged) : std::vector<std::filesystem::path>{};
    applyChanges(merged, pending_);
    if (change != nullptr) {
      auto it = merged.find(key);
      // change sees an absent key as null and may return null to remove it; its result is not
      // added to pending_, so it lives only in this attempt's merge.
      PlistValue next = (*change)(it == merged.end() ? PlistValue() : it->second);
      if (storable(next, key)) {
        std::map<std::string, PlistValue, std::less<>> one{{std::string(key), std::move(next)}};
        applyChanges(merged, one);
      }
    }
    SaveSteps::reach(file_.filename().string(), "merged");
    const std::string bytes = PropertyList::serialize(PlistValue(merged));
    std::filesystem::path temporary = file_;
    temporary += ".tmp";
    FileWriter writer(file_, temporary);
    // Empty output writes nothing and skips the commit, falling through to the error below.
    if (!bytes.empty()) writer.write(bytes);
    SaveSteps::reach(file_.filename().string(), "written");
    // The rename happens only if the file is still the one read at the start of this attempt.
    if (!bytes.empty() && writer.commitIf([this] { return !snapshot_.changed(); })) {
      // Journals are deleted only after the rename, so their changes are always in a journal or in
      // the file.
      HomeJournal::remove(journals);
      snapshot_.adopt();  // our own write, made under the lock: no need to read it back
      values_ = std::move(merged);
      pending_.clear();
      return true;
    }
    // Another writer changed the file in between: merge again; after kSaveAttempts tries the loop
    // ends as a failure.
    if (writer.targetChanged()) continue;
    if (writer.error().empty()) {
      Log::error("settings", "cannot save settings: " + file_.string());
    } else {
      writer.report("settings");
    }
    break;
  }
  // What we read stays in view with our changes on top; they are written next time.
  values_ = readFileLocked();
  applyChanges(values_, pending_);
  return false;
}

void SettingsStore::reload() {
  std::lock_guard lock(mutex_);
  // Unsaved changes are dropped and the file is read again whatever its snapshot says.
  pending_.clear();
  snapshot_.invalidate();
  freshLocked();
}

PlistValue::Dictionary SettingsStore::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return freshLocked();
}

}  // namespace pavona::platform
