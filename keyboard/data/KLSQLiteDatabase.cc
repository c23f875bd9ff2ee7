#include "keyboard/data/KLSQLiteDatabase.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "platform/Log.h"

namespace pavona {
namespace {

using platform::Log;

constexpr std::string_view kArea = "sqlite";

void bindAll(SQLite::Statement& statement, std::initializer_list<KLSqlValue> args) {
  int index = 1;
  for (const KLSqlValue& value : args) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
      statement.bind(index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
      statement.bind(index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      statement.bind(index, *s);
    } else {
      statement.bind(index);
    }
    ++index;
  }
}

KLSqlValue columnValue(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_INTEGER:
      return column.getInt64();
    case SQLITE_FLOAT:
      return column.getDouble();
    case SQLITE_NULL:
      return std::monostate{};
    default:
      return column.getString();
  }
}

// Statement text without values: safe to log, since values are always bound.
void logFailure(const std::string& path, const char* sql, const std::exception& e) {
  Log::error(kArea, std::string(e.what()) + " in \"" + sql + "\" on " + path);
}

}  // namespace

void KLSqlRow::add(std::string name, KLSqlValue value) {
  columns_.emplace_back(std::move(name), std::move(value));
}

const KLSqlValue* KLSqlRow::find(std::string_view name) const {
  for (const auto& [columnName, value] : columns_) {
    if (columnName == name) return &value;
  }
  return nullptr;
}

bool KLSqlRow::has(std::string_view name) const { return find(name) != nullptr; }

bool KLSqlRow::isNull(std::string_view name) const {
  const KLSqlValue* value = find(name);
  return value == nullptr || std::holds_alternative<std::monostate>(*value);
}

std::string KLSqlRow::text(std::string_view name) const {
  const KLSqlValue* value = find(name);
  if (value == nullptr) return {};
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(value)) return std::to_string(*d);
  return {};
}

std::int64_t KLSqlRow::integer(std::string_view name) const {
  const KLSqlValue* value = find(name);
  if (value == nullptr) return 0;
  if (const auto* i = std::get_if<std::int64_t>(value)) return *i;
  if (const auto* d = std::get_if<double>(value)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(value)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double KLSqlRow::real(std::string_view name) const {
  const KLSqlValue* value = find(name);
  if (value == nullptr) return 0;
  if (const auto* d = std::get_if<double>(value)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(value)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<std::string>(value)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

KLSQLiteDatabase::KLSQLiteDatabase(std::string path) : path_(std::move(path)) {}

KLSQLiteDatabase::~KLSQLiteDatabase() {
  // Statements must be finalised before the connection closes.
  statements_.clear();
}

std::unique_ptr<KLSQLiteDatabase> KLSQLiteDatabase::open(const std::string& path, bool* damaged) {
  if (damaged) *damaged = false;
  std::unique_ptr<KLSQLiteDatabase> database(new KLSQLiteDatabase(path));
  try {
    database->db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
    // Another connection (the containing application, a second keyboard process) may hold
    // the file for a moment: wait for it rather than fail the statement at once.
    database->db_->setBusyTimeout(kBusyTimeoutMs);
    // Reading the schema proves the file is a database, not just a file.
    database->db_->exec("select count(*) from sqlite_master");
  } catch (const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    if (damaged) *damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    Log::error(kArea, std::string("cannot open ") + path + ": " + e.what());
    return nullptr;
  } catch (const std::exception& e) {
    Log::error(kArea, std::string("cannot open ") + path + ": " + e.what());
    return nullptr;
  }
  return database;
}

SQLite::Statement& KLSQLiteDatabase::prepared(KLSqlText sql) {
  auto it = statements_.find(std::string_view(sql.c_str()));
  if (it == statements_.end()) {
    it = statements_.emplace(sql.c_str(), std::make_unique<SQLite::Statement>(*db_, sql.c_str()))
             .first;
  } else {
    it->second->tryReset();
    it->second->clearBindings();
  }
  return *it->second;
}

// A statement stopped half-way would keep its read transaction open.
void KLSQLiteDatabase::resetAfterFailure(KLSqlText sql) {
  auto it = statements_.find(std::string_view(sql.c_str()));
  if (it != statements_.end()) it->second->tryReset();
}

bool KLSQLiteDatabase::execute(KLSqlText sql, std::initializer_list<KLSqlValue> args) {
  try {
    SQLite::Statement& statement = prepared(sql);
    bindAll(statement, args);
    while (statement.executeStep()) {
    }
    statement.reset();
    return true;
  } catch (const std::exception& e) {
    logFailure(path_, sql.c_str(), e);
    resetAfterFailure(sql);
    return false;
  }
}

std::optional<std::vector<KLSqlRow>> KLSQLiteDatabase::query(
    KLSqlText sql, std::initializer_list<KLSqlValue> args) {
  try {
    SQLite::Statement& statement = prepared(sql);
    bindAll(statement, args);
    std::vector<KLSqlRow> rows;
    while (statement.executeStep()) {
      KLSqlRow row;
      for (int i = 0; i < statement.getColumnCount(); ++i) {
        row.add(statement.getColumnName(i), columnValue(statement.getColumn(i)));
      }
      rows.push_back(std::move(row));
    }
    statement.reset();
    return rows;
  } catch (const std::exception& e) {
    logFailure(path_, sql.c_str(), e);
    resetAfterFailure(sql);
    return std::nullopt;
  }
}

bool KLSQLiteDatabase::inTransaction(const std::function<bool()>& work) {
  if (!execute("begin immediate")) return false;
  if (work() && execute("commit")) return true;
  execute("rollback");
  return false;
}

bool KLSQLiteDatabase::hasColumn(std::string_view table, std::string_view column) {
  auto rows = query("select name from pragma_table_info(?)", {std::string(table)});
  if (!rows) return false;
  for (const KLSqlRow& row : *rows) {
    if (row.text("name") == column) return true;
  }
  return false;
}

}  // namespace pavona
