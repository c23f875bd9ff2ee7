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

namespace SQLite {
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

/// Thin object wrapper over one SQLite connection: open, execute with bound arguments,
/// read rows by column name. Errors are caught here, logged in one line (area "sqlite")
/// and returned as false / nullopt. Prepared statements are cached by their text.
/// Not thread-safe: each owner serialises its own use.
class KLSQLiteDatabase {
 public:
  /// How long a statement waits for a lock held by another connection before it fails.
  static constexpr int kBusyTimeoutMs = 2000;

  /// Opens an existing database file for reading and writing; nullptr (logged) on failure.
  /// `damaged`, when given, is set to whether the file itself is broken (not a database,
  /// or corrupt) rather than, say, unreachable.
  static std::unique_ptr<KLSQLiteDatabase> open(const std::string& path, bool* damaged = nullptr);
  ~KLSQLiteDatabase();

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

 private:
  explicit KLSQLiteDatabase(std::string path);
  SQLite::Statement& prepared(KLSqlText sql);
  void resetAfterFailure(KLSqlText sql);

  std::string path_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>> statements_;
};

}  // namespace pavona
