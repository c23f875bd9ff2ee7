#include "keyboard/data/KLSQLiteDatabase.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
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
  for (const KLSqlValue& value : args) KLSQLiteDatabase::bind(statement, index++, value);
}

// Statement text without values: safe to log, since values are always bound.
void logFailure(const std::string& path, const char* sql, const std::exception& e) {
  Log::error(kArea, std::string(e.what()) + " in \"" + sql + "\" on " + path);
}

KLSqlFailure failureOf(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return KLSqlFailure::Damaged;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return KLSqlFailure::Denied;
    default:
      return KLSqlFailure::Other;
  }
}

// Bytes 18 and 19 of the header: the file format's write and read versions, 1 or 2.
bool knownFormatVersions(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20];
  if (!in.read(header, sizeof header)) return false;
  auto known = [](char version) { return version == 1 || version == 2; };
  return known(header[18]) && known(header[19]);
}

// Files another program held past the wait: said once, and waited for no more by any
// connection of the process until a write goes through.
struct HeldFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

HeldFiles& heldFiles() {
  static auto* held = new HeldFiles;  // connections may close while statics go
  return *held;
}

// Marks the file held; true the first time (the caller says so).
bool markHeld(const std::string& path) {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  return held.paths.insert(path).second;
}

void clearHeld(const std::string& path) {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  held.paths.erase(path);
}

void sayHeld(const std::string& path) {
  Log::warning(kArea, "another program holds " + path + " past " +
                          std::to_string(KLSQLiteDatabase::kBusyTimeoutMs) +
                          " ms; what is learned meanwhile is kept until it lets go");
}

bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

int errorCodeOf(const std::exception& e) {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
  return sqlite ? sqlite->getErrorCode() : SQLITE_ERROR;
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

KLSqlValue KLSQLiteDatabase::valueOf(const SQLite::Column& column) {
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

void KLSQLiteDatabase::bind(SQLite::Statement& statement, int index, const KLSqlValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    statement.bind(index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    statement.bind(index, *d);
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    statement.bind(index, *s);
  } else {
    statement.bind(index);
  }
}

KLSQLiteDatabase::KLSQLiteDatabase(std::string path) : path_(std::move(path)) {}

bool KLSQLiteDatabase::heldElsewhere(const std::string& path) {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  return held.paths.contains(path);
}

KLSQLiteDatabase::~KLSQLiteDatabase() {
  // Statements must be finalised before the connection closes.
  statements_.clear();
}

std::unique_ptr<KLSQLiteDatabase> KLSQLiteDatabase::open(const std::string& path,
                                                         KLSqlFailure* failure, bool readOnly,
                                                         platform::FileIdentity* judged) {
  if (failure) *failure = KLSqlFailure::None;
  std::unique_ptr<KLSQLiteDatabase> database(new KLSQLiteDatabase(path));
  try {
    // A link in the home is not followed: what the program writes stays in the home.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    // The file the library opens is the one the path named before and after its open: a file
    // set aside is never put back, so the path cannot name it again once it named another.
    constexpr int kTries = 5;
    for (int i = 0;; ++i) {
      const auto before = platform::FileManager::identityOf(path);
      database->db_ = std::make_unique<SQLite::Database>(path, flags);
      const auto after = platform::FileManager::identityOf(path);
      if (before && after && before->device == after->device && before->inode == after->inode) {
        database->identity_ = *before;
        break;
      }
      database->db_.reset();
      if (i + 1 == kTries) {
        if (failure) *failure = KLSqlFailure::Other;
        Log::info(kArea, path + " kept changing while it was opened");
        return nullptr;
      }
    }
    if (judged) *judged = database->identity_;
    // Another connection (the containing application, a second keyboard process) may hold
    // the file for a moment: wait for it rather than fail the statement at once. One that
    // held it past the wait before (stopped or hung) is not waited for again.
    database->heldElsewhere_ = heldElsewhere(path);
    database->db_->setBusyTimeout(database->heldElsewhere_ ? 0 : kBusyTimeoutMs);
    database->readOnly_ = readOnly || sqlite3_db_readonly(database->db_->getHandle(), "main") == 1;
    // A write version the library does not know turns the file read only, in silence.
    if (!readOnly && !knownFormatVersions(path)) {
      if (failure) *failure = KLSqlFailure::Damaged;
      Log::info(kArea, path + " has a damaged header");
      return nullptr;
    }
    // The whole file is checked, not only its first page: a broken page further in would
    // otherwise fail statement after statement for good.
    SQLite::Statement check(*database->db_, "pragma quick_check");
    std::string verdict;
    while (check.executeStep()) {
      if (!verdict.empty()) verdict += "; ";
      verdict += check.getColumn(0).getString();
    }
    if (verdict != "ok") {
      if (failure) *failure = KLSqlFailure::Damaged;
      Log::info(kArea, path + " fails its check: " + verdict.substr(0, 200));
      return nullptr;
    }
  } catch (const SQLite::Exception& e) {
    const KLSqlFailure why = failureOf(e.getErrorCode());
    if (failure) *failure = why;
    if (isBusy(e.getErrorCode())) {
      if (markHeld(path)) sayHeld(path);
      return nullptr;
    }
    if (why == KLSqlFailure::Other) {
      Log::error(kArea, std::string("cannot open ") + path + ": " + e.what());
    } else {
      Log::info(kArea, std::string("cannot open ") + path + ": " + e.what());
    }
    return nullptr;
  } catch (const std::exception& e) {
    if (failure) *failure = KLSqlFailure::Other;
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

void KLSQLiteDatabase::failed(KLSqlText sql, const std::exception& e) {
  resetAfterFailure(sql);
  // The file was set aside under the connection: its owner opens the one at the path.
  if (errorCodeOf(e) == SQLITE_READONLY_DBMOVED) return;
  const KLSqlFailure why = failureOf(errorCodeOf(e));
  if (why == KLSqlFailure::Damaged) {
    if (!damaged_) Log::info(kArea, std::string(e.what()) + " in \"" + sql.c_str() + "\"");
    damaged_ = true;
    return;
  }
  if (why == KLSqlFailure::Denied && readOnly_) return;
  if (isBusy(errorCodeOf(e))) {
    // A program stopped or hung while it holds the file: each statement would wait again and
    // say so again, for as long as it stays.
    if (!heldElsewhere_) {
      heldElsewhere_ = true;
      db_->setBusyTimeout(0);
    }
    if (markHeld(path_)) sayHeld(path_);
    return;
  }
  logFailure(path_, sql.c_str(), e);
}

void KLSQLiteDatabase::wrote() {
  if (sqlite3_get_autocommit(db_->getHandle()) == 0) return;
  clearHeld(path_);
  if (!heldElsewhere_) return;
  heldElsewhere_ = false;
  db_->setBusyTimeout(kBusyTimeoutMs);
}

bool KLSQLiteDatabase::moved() const {
  int moved = 0;
  if (sqlite3_file_control(db_->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
    return false;
  return moved != 0;
}

bool KLSQLiteDatabase::execute(KLSqlText sql, std::initializer_list<KLSqlValue> args) {
  try {
    SQLite::Statement& statement = prepared(sql);
    bindAll(statement, args);
    while (statement.executeStep()) {
    }
    statement.reset();
    // A rollback keeps nothing: the file may still be held.
    if (std::string_view(sql.c_str()) != "rollback") wrote();
    return true;
  } catch (const std::exception& e) {
    failed(sql, e);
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
        row.add(statement.getColumnName(i), valueOf(statement.getColumn(i)));
      }
      rows.push_back(std::move(row));
    }
    statement.reset();
    return rows;
  } catch (const std::exception& e) {
    failed(sql, e);
    return std::nullopt;
  }
}

bool KLSQLiteDatabase::inTransaction(const std::function<bool()>& work) {
  if (!execute("begin immediate")) return false;
  if (work() && execute("commit")) return true;
  // An error such as a damaged page may have rolled the transaction back already.
  if (sqlite3_get_autocommit(db_->getHandle()) == 0) execute("rollback");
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
