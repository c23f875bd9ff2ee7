#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/FileManager.h"

namespace SQLite {
class Column;
class Database;
class Statement;
}  // namespace SQLite

namespace pavona {

/// SQL text known at compile time. Values never go into the text: they are bound to "?"
/// parameters, so there is no way to format outside input into a statement.
class KLSqlText {
 public:
  template <std::size_t N>
  consteval KLSqlText(const char (&text)[N]) : text_(text) {}  // NOLINT: implicit on purpose
  const char* c_str() const { return text_; }

 private:
  const char* text_;
};

/// A value bound to a parameter or read from a column. The monostate is SQL NULL.
using KLSqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

/// One result row; columns are read by name. A missing column reads as NULL.
class KLSqlRow {
 public:
  void add(std::string name, KLSqlValue value);
  bool has(std::string_view name) const;
  bool isNull(std::string_view name) const;
  /// Text of the column; NULL gives the empty string, numbers their decimal text.
  std::string text(std::string_view name) const;
  /// Integer of the column; NULL gives 0, text is converted as SQLite would.
  std::int64_t integer(std::string_view name) const;
  /// Real of the column; NULL gives 0.
  double real(std::string_view name) const;

 private:
  const KLSqlValue* find(std::string_view name) const;
  std::vector<std::pair<std::string, KLSqlValue>> columns_;
};

/// Why a database file could not be used.
enum class KLSqlFailure {
  None,
  /// The file is not a database, or its pages are broken: the file itself is bad.
  Damaged,
  /// The file may not be read (permissions, a read-only system): nothing is wrong with it.
  Denied,
  /// Anything else (a lock held too long, no memory).
  Other,
};

/// Thin object wrapper over one SQLite connection: open, execute with bound arguments,
/// read rows by column name. Errors are caught here, logged in one line (area "sqlite")
/// and returned as false / nullopt. Prepared statements are cached by their text.
/// Not thread-safe: each owner serialises its own use.
class KLSQLiteDatabase {
 public:
  /// How long a store held by another connection is waited for, once, off the callers'
  /// threads, before that is said (once for the file). Longer means the other is stopped or
  /// hung.
  static constexpr int kBusyTimeoutMs = 2000;
  /// How long a statement waits for another connection's lock before it fails: the callers
  /// are the keyboard's, which must not stall, so a store held longer is left to a watcher
  /// (see heldElsewhere()) and its owner keeps what it would write.
  static constexpr int kQuickWaitMs = 20;
  /// Once said, how often the watcher tries the store again.
  static constexpr int kBackOffMs = 250;
  /// Whether another connection held the file at `path` past a statement's wait, at an open
  /// or a statement of any connection of this process, and it has not been found free since.
  /// Meanwhile no statement of the process waits for it, and its owners keep what they would
  /// write: whenFree() tells them when to write it.
  static bool heldElsewhere(const std::string& path);
  /// Runs `task` once the file at `path` is no longer held (at once when it is not), on the
  /// watcher's thread; one task per `owner`, the last given. The task hands the work to its
  /// owner's queue.
  static void whenFree(const std::string& path, const std::string& owner,
                       std::function<void()> task);
  /// Marks the file at `path` held, as a statement that found it locked past its wait does:
  /// for those who found it locked through a connection or a lock of their own. `alsoFree`,
  /// when given, is asked too before the file counts as free again (another lock the owner
  /// needs with it).
  static void markHeld(const std::string& path, std::function<bool()> alsoFree = nullptr);

  /// Opens an existing database file, for reading and writing unless `readOnly` (or the file
  /// may only be read: see `readOnly()`), and checks it whole ("pragma quick_check"). A link
  /// is not followed. nullptr on failure; `failure`, when given, says why (a damaged or
  /// denied file is not logged here: the caller says what it does about it). `judged`, when
  /// given, gets the identity of the file that was opened and judged, before it was judged:
  /// whatever stands at the path afterwards, that file is the one found damaged.
  static std::unique_ptr<KLSQLiteDatabase> open(const std::string& path,
                                                KLSqlFailure* failure = nullptr,
                                                bool readOnly = false,
                                                platform::FileIdentity* judged = nullptr);
  ~KLSQLiteDatabase();

  /// Whether a statement found the file damaged since it was opened (its owner then sets it
  /// aside); the failures after the first are not logged.
  bool damaged() const { return damaged_; }
  /// Whether the connection can only read: opened so, or the file may not be written. A
  /// write then fails without a line (the opener said it once).
  bool readOnly() const { return readOnly_; }
  /// The file the connection opened (its device and inode; its size and time as at the
  /// open). Another process may set it aside and put a fresh one at the path.
  const platform::FileIdentity& identity() const { return identity_; }
  /// Whether the path names another file than the one open (or none): the connection then
  /// serves a copy set aside, which the library no longer lets it write (a write fails
  /// without a line), and its owner opens the file at the path instead.
  bool moved() const;

  /// Runs a statement that returns no rows; false (logged) on failure.
  bool execute(KLSqlText sql, std::initializer_list<KLSqlValue> args = {});
  /// Runs a query and collects all its rows; nullopt (logged) on failure.
  std::optional<std::vector<KLSqlRow>> query(KLSqlText sql,
                                             std::initializer_list<KLSqlValue> args = {});
  /// Runs `work` inside one transaction: committed when it returns true, rolled back
  /// otherwise. False when the work or the commit failed.
  bool inTransaction(const std::function<bool()>& work);
  /// Whether the table has a column of that name (false when the table is missing).
  bool hasColumn(std::string_view table, std::string_view column);

  const std::string& path() const { return path_; }

  /// A column's value, and a value bound to a parameter (1-based), for those who work on a
  /// connection of their own.
  static KLSqlValue valueOf(const SQLite::Column& column);
  static void bind(SQLite::Statement& statement, int index, const KLSqlValue& value);

 private:
  explicit KLSQLiteDatabase(std::string path);
  SQLite::Statement& prepared(KLSqlText sql);
  void resetAfterFailure(KLSqlText sql);
  // Logs a failed statement once it is judged: damage and refused writes are said elsewhere.
  void failed(KLSqlText sql, const std::exception& e);

  std::string path_;
  // Wrote where the change went through (a statement outside a transaction, or a commit).
  void wrote();

  static int busy(void* self, int count);

  bool damaged_ = false;
  bool readOnly_ = false;
  double busySince_ = 0;  // when the statement waiting now first found the file locked
  platform::FileIdentity identity_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>> statements_;
};

}  // namespace pavona
