#include "platform/SettingsStore.h"

#include "platform/FileManager.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace pavona::platform {
namespace {

constexpr const char* kStandardName = "com.pavona.keyboard.plist";
constexpr const char* kAppGroupName = "group.com.pavona.plist";

struct SharedSlot {
  std::shared_ptr<SettingsStore> store;
  bool installed = false;  // a test's replacement: keep it whatever the home folder is
};

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<SettingsStore> sharedFor(SharedSlot& slot, const std::filesystem::path& file) {
  std::lock_guard lock(sharedMutex());
  if (slot.installed && slot.store) return slot.store;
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
    if (value.isNull()) {
      values.erase(key);
    } else {
      values.insert_or_assign(key, value);
    }
  }
}

bool storable(const PlistValue& value, std::string_view key) {
  if (key.find('\0') == std::string_view::npos && PropertyList::isStorable(value)) return true;
  Log::warning("settings", "a NUL byte cannot be stored; left unchanged: " +
                               std::string(key.substr(0, key.find('\0'))));
  return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file)
    : file_(std::move(file)), snapshot_(file_) {
  std::lock_guard lock(mutex_);
  freshLocked();
}

SettingsStore::~SettingsStore() {
  bool dirty;
  {
    std::lock_guard lock(mutex_);
    dirty = !pending_.empty();
  }
  if (dirty) synchronize();
}

std::shared_ptr<SettingsStore> SettingsStore::standard() {
  return sharedFor(standardSlot(),
                   FileManager::homeDirectory() / "Library" / "Preferences" / kStandardName);
}

std::shared_ptr<SettingsStore> SettingsStore::appGroup() {
  return sharedFor(appGroupSlot(), FileManager::homeDirectory() / "AppGroup" / "Library" /
                                       "Preferences" / kAppGroupName);
}

void SettingsStore::setStandard(std::shared_ptr<SettingsStore> store) {
  std::lock_guard lock(sharedMutex());
  standardSlot().installed = store != nullptr;
  standardSlot().store = std::move(store);
}

void SettingsStore::setAppGroup(std::shared_ptr<SettingsStore> store) {
  std::lock_guard lock(sharedMutex());
  appGroupSlot().installed = store != nullptr;
  appGroupSlot().store = std::move(store);
}

PlistValue::Dictionary SettingsStore::readFileLocked(bool quiet) const {
  corrupt_ = false;
  std::string bytes;
  switch (snapshot_.read(bytes)) {
    case FileSnapshot::Read::Missing:
      return {};
    case FileSnapshot::Read::Unreadable:
      break;
    case FileSnapshot::Read::Bytes:
      if (std::optional<PlistValue> plist = PropertyList::parse(bytes)) {
        if (auto* values = plist->dictionary()) return std::move(*values);
      }
      break;
  }
  if (!quiet) {
    Log::error("settings", "unreadable settings file, reading it as empty: " + file_.string());
  }
  corrupt_ = true;
  return {};
}

const PlistValue::Dictionary& SettingsStore::freshLocked() const {
  if (snapshot_.changed()) {
    values_ = readFileLocked();
    applyChanges(values_, pending_);
  }
  return values_;
}

PlistValue SettingsStore::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const PlistValue::Dictionary& values = freshLocked();
  auto it = values.find(key);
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
  if (!storable(value, key)) return;
  std::lock_guard lock(mutex_);
  freshLocked();
  std::map<std::string, PlistValue, std::less<>> change{{std::string(key), value}};
  applyChanges(values_, change);
  pending_.insert_or_assign(std::string(key), std::move(value));
}

void SettingsStore::removeObjectForKey(std::string_view key) { setObject(PlistValue(), key); }

bool SettingsStore::synchronize() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) {
    freshLocked();
    return true;
  }
  return saveLocked({}, nullptr);
}

bool SettingsStore::update(std::string_view key,
                           const std::function<PlistValue(const PlistValue&)>& change) {
  if (!storable(PlistValue(), key)) return false;
  std::lock_guard lock(mutex_);
  return saveLocked(key, &change);
}

bool SettingsStore::saveLocked(std::string_view key,
                               const std::function<PlistValue(const PlistValue&)>* change) {
  FileManager::createDirectory(file_.parent_path());
  // Stores of other processes on this file wait here, so no write falls between our read
  // and our rename.
  FolderLock folder(file_.parent_path());
  PlistValue::Dictionary merged = readFileLocked(corrupt_);
  if (corrupt_) {
    // Keep the unreadable file for inspection rather than silently overwriting it; carry on
    // from what we read last.
    if (auto aside = FileManager::setAside(file_)) {
      Log::info("settings", "unreadable settings file kept aside as " + aside->string());
    }
    merged = values_;
  }
  applyChanges(merged, pending_);
  if (change != nullptr) {
    auto it = merged.find(key);
    PlistValue next = (*change)(it == merged.end() ? PlistValue() : it->second);
    if (storable(next, key)) {
      std::map<std::string, PlistValue, std::less<>> one{{std::string(key), std::move(next)}};
      applyChanges(merged, one);
    }
  }
  if (!PropertyList::writeFile(file_, PlistValue(merged))) {
    Log::error("settings", "cannot save settings: " + file_.string());
    // What we read stays in view with our changes on top; they are written next time.
    values_ = readFileLocked();
    applyChanges(values_, pending_);
    return false;
  }
  snapshot_.adopt();  // our own write, made under the lock: no need to read it back
  values_ = std::move(merged);
  pending_.clear();
  corrupt_ = false;
  return true;
}

void SettingsStore::reload() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  snapshot_.invalidate();
  freshLocked();
}

PlistValue::Dictionary SettingsStore::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return freshLocked();
}

}  // namespace pavona::platform
