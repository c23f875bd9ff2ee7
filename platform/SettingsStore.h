#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSnapshot.h"
#include "platform/HomeJournal.h"
#include "platform/PlistValue.h"

namespace pavona::platform {

/// A key-value settings store kept in memory and persisted as an XML property list.
///   standard():  <home>/Library/Preferences/com.pavona.keyboard.plist (the deliverable's own)
///   appGroup():  <home>/AppGroup/Library/Preferences/group.com.pavona.plist (shared by the
///                keyboard and the containing app)
/// The keyboard and the containing app are two processes with a store each on the app-group
/// file, so every read is fresh: before answering, the store checks (one stat) whether the
/// file changed on disk since it last looked and reads it again if so. Setters change memory
/// at once and stay over the file's values until synchronize() merges them into the file's
/// current content and writes it (temporary file + rename) under a lock on the folder, so
/// writers in several processes take turns and lose nothing; the rename goes through only
/// over the file that was merged. A lock another program holds past the wait (stopped or
/// hung) writes nothing: the changes stay in memory, and at destruction go into a journal
/// beside the file that the next save takes in. Unsaved changes are also written on
/// destruction. A damaged file (not a property list, or a folder in its place)
/// reads as empty and is kept aside as "<file>.corrupt" (".corrupt.2", ... when one is there)
/// when it is found; one that may not be read, or cannot be kept aside, is left as it is and
/// never written over: the store then keeps its changes in memory. Each is said once. A value
/// holding a NUL byte in a string or key cannot be stored (the file formats would cut it): the
/// setter logs and leaves the key as it was. Setter arguments follow the system order: value first,
/// then key. Thread-safe.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  /// The shared stores under the current home folder. After FileManager::setHomeDirectory
  /// they re-open at the new place (unless a test installed its own).
  static std::shared_ptr<SettingsStore> standard();
  /// The file of the deliverable's own standard store under the current home folder, whatever
  /// store standard() gives now (an application's own while one runs).
  static std::filesystem::path standardFile();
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
  /// Changes one value from its current one in a single step: under the folder lock the
  /// file is read afresh, `change` gets the value (null when absent) and returns the new one
  /// (null removes the key), and everything unsaved is written. Another process's write
  /// cannot fall between the read and the write. False when saving failed.
  bool update(std::string_view key, const std::function<PlistValue(const PlistValue&)>& change);

  /// Merges our unsaved changes into the file's current content and writes it atomically.
  /// False when the file could not be written; the changes stay pending then.
  bool synchronize();
  /// Drops unsaved changes and re-reads the file.
  void reload();
  /// Every value, as a dictionary.
  PlistValue::Dictionary dictionaryRepresentation() const;
  const std::filesystem::path& filePath() const { return file_; }

 private:
  // The file's values as they are now, with ours on top; the mutex is held.
  const PlistValue::Dictionary& freshLocked() const;
  /// Judges what it finds: see `state_`.
  PlistValue::Dictionary readFileLocked() const;
  // Keeps a damaged file aside, once it was found; `folderLocked`: the caller holds the
  // folder lock. Leaves `state_` at Kept when the file stays (it is then never written over).
  void setAsideLocked(bool folderLocked) const;
  // Writes the file's current content with our unsaved changes (and `key` changed by
  // `change`, when given) while holding the folder lock.
  bool saveLocked(std::string_view key, const std::function<PlistValue(const PlistValue&)>* change);
  // How often a save merges again when the file changed under it before it gives up.
  static constexpr int kSaveAttempts = 8;
  // Journals: what a store that could not save at its end kept, ".<file>.pending.<pid>.<n>"
  // beside the file. takeJournalsLocked applies every one to `merged` and names them (to be
  // removed once the save went through); the folder lock is held.
  HomeJournal journal() const;
  void writeJournalLocked();
  std::vector<std::filesystem::path> takeJournalsLocked(PlistValue::Dictionary& merged) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable FileSnapshot snapshot_;
  // The file's values as last read, with the unsaved changes applied.
  mutable PlistValue::Dictionary values_;
  // Changed keys since the last synchronize; a null value marks a removal.
  std::map<std::string, PlistValue, std::less<>> pending_;
  // What the last read found of the file: it read (or is missing), it is damaged (to be kept
  // aside), it may not be read, or it is damaged and could not be kept aside.
  enum class FileState { Fine, Damaged, Denied, Kept };
  mutable FileState state_ = FileState::Fine;
  // The file the last line was about: each file is said once.
  mutable std::optional<std::optional<FileIdentity>> said_;
  // The last save found the folder's lock held by another program past the wait.
  bool heldElsewhere_ = false;
};

}  // namespace pavona::platform
