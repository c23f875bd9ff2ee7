#include "platform/SettingsStore.h"

#include "platform/FileManager.h"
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

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  values_ = readFileLocked();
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

PlistValue::Dictionary SettingsStore::readFileLocked() {
  corrupt_ = false;
  if (!FileManager::fileExists(file_)) return {};
  std::optional<PlistValue> plist = PropertyList::readFile(file_);
  if (plist && plist->dictionary()) return *plist->dictionary();
  Log::error("settings", "unreadable settings file, starting empty: " + file_.string());
  corrupt_ = true;
  return {};
}

PlistValue SettingsStore::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? PlistValue() : it->second;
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
  std::lock_guard lock(mutex_);
  if (value.isNull()) {
    values_.erase(std::string(key));
  } else {
    values_.insert_or_assign(std::string(key), value);
  }
  pending_.insert_or_assign(std::string(key), std::move(value));
}

void SettingsStore::removeObjectForKey(std::string_view key) { setObject(PlistValue(), key); }

bool SettingsStore::synchronize() {
  std::lock_guard lock(mutex_);
  PlistValue::Dictionary merged = readFileLocked();
  if (pending_.empty()) {
    // Nothing of ours to write: just see what others saved (an unreadable file stays as is).
    if (!corrupt_) values_ = std::move(merged);
    return true;
  }
  if (corrupt_) {
    // Keep the unreadable file for inspection rather than silently overwriting it.
    std::filesystem::path aside = file_;
    aside += ".corrupt";
    FileManager::removeItem(aside);
    FileManager::moveItem(file_, aside);
    merged = values_;
  }
  for (const auto& [key, value] : pending_) {
    if (value.isNull()) {
      merged.erase(key);
    } else {
      merged.insert_or_assign(key, value);
    }
  }
  if (!PropertyList::writeFile(file_, PlistValue(merged))) {
    Log::error("settings", "cannot save settings: " + file_.string());
    return false;
  }
  values_ = std::move(merged);
  pending_.clear();
  corrupt_ = false;
  return true;
}

void SettingsStore::reload() {
  std::lock_guard lock(mutex_);
  pending_.clear();
  values_ = readFileLocked();
}

PlistValue::Dictionary SettingsStore::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace pavona::platform
