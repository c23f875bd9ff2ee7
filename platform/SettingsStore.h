#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// A key-value settings store kept in memory and persisted as an XML property list.
///   standard():  <home>/Library/Preferences/com.pavona.keyboard.plist (the deliverable's own)
///   appGroup():  <home>/AppGroup/Library/Preferences/group.com.pavona.plist (shared by the
///                keyboard and the containing app)
/// Setters change memory at once; synchronize() writes (temporary file + rename) and picks up
/// what others wrote to the file meanwhile. Unsaved changes are also written on destruction.
/// An unreadable file reads as empty and is kept aside as "<file>.corrupt" on the next write.
/// Setter arguments follow the system order: value first, then key. Thread-safe.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  /// The shared stores under the current home folder. After FileManager::setHomeDirectory
  /// they re-open at the new place (unless a test installed its own).
  static std::shared_ptr<SettingsStore> standard();
  static std::shared_ptr<SettingsStore> appGroup();
  /// Install replacements; null goes back to the file under the home folder.
  static void setStandard(std::shared_ptr<SettingsStore> store);
  static void setAppGroup(std::shared_ptr<SettingsStore> store);

  /// Absent or non-numeric reads 0; bool reads 0/1; a real is truncated; "12" reads 12.
  std::int64_t integerForKey(std::string_view key) const;
  /// Absent reads false.
  bool boolForKey(std::string_view key) const;
  /// Absent reads 0.
  double doubleForKey(std::string_view key) const;
  /// std::nullopt when absent or not a string (nil differs from "").
  std::optional<std::string> stringForKey(std::string_view key) const;
  /// Seconds since 1970, or std::nullopt when absent or not a date.
  std::optional<double> dateForKey(std::string_view key) const;
  std::optional<PlistValue::Array> arrayForKey(std::string_view key) const;
  std::optional<PlistValue::Dictionary> dictionaryForKey(std::string_view key) const;
  /// The stored value, or a null value when absent.
  PlistValue objectForKey(std::string_view key) const;

  void setInteger(std::int64_t value, std::string_view key);
  void setBool(bool value, std::string_view key);
  void setDouble(double value, std::string_view key);
  void setString(std::string_view value, std::string_view key);
  /// Stores a date (seconds since 1970).
  void setDate(double secondsSince1970, std::string_view key);
  void setArray(PlistValue::Array value, std::string_view key);
  void setDictionary(PlistValue::Dictionary value, std::string_view key);
  /// Any value; a null value removes the key.
  void setObject(PlistValue value, std::string_view key);
  void removeObjectForKey(std::string_view key);

  /// Merges our unsaved changes into the file's current content, writes it atomically and
  /// adopts the result (so changes written by another store on the same file appear).
  /// False when the file could not be written; the changes stay pending then.
  bool synchronize();
  /// Drops unsaved changes and re-reads the file.
  void reload();
  /// Every value, as a dictionary.
  PlistValue::Dictionary dictionaryRepresentation() const;
  const std::filesystem::path& filePath() const { return file_; }

 private:
  PlistValue::Dictionary readFileLocked();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  PlistValue::Dictionary values_;
  // Changed keys since the last synchronize; a null value marks a removal.
  std::map<std::string, PlistValue, std::less<>> pending_;
  bool corrupt_ = false;
};

}  // namespace pavona::platform
