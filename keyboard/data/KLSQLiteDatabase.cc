#include "keyboard/data/KLSQLiteDatabase.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "platform/DispatchQueue.h"
#include "platform/HomeLock.h"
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
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e);
  const std::string code =
      sqlite ? " (" + std::to_string(sqlite->getExtendedErrorCode()) + ")" : std::string();
  Log::error(kArea, std::string(e.what()) + code + " in \"" + sql + "\" on " + path);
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

// Files another connection held past a statement's wait, watched off the callers' threads:
// waited for once (kBusyTimeoutMs), said once, then tried after each back-off until free,
// when the owners' tasks run. No statement of the process waits for a file marked here.
struct Hold {
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  bool said = false;
  std::map<std::string, std::function<void()>> tasks;  // by owner
  std::function<bool()> alsoFree;                      // another lock its owner needs
};

struct HeldFiles {
  std::mutex mutex;
  std::map<std::string, Hold> paths;
  bool watching = false;
};

HeldFiles& heldFiles() {
  static auto* held = new HeldFiles;  // connections may close while statics go
  return *held;
}

void sayHeld(const std::string& path) {
  Log::warning(kArea, "another program holds " + path + " past " +
                          std::to_string(KLSQLiteDatabase::kBusyTimeoutMs) +
                          " ms; what is learned meanwhile is kept until it lets go");
}

// The file no longer held: its owners' tasks run (here, outside the lock).
void setFree(const std::string& path) {
  std::map<std::string, std::function<void()>> tasks;
  {
    HeldFiles& held = heldFiles();
    std::lock_guard lock(held.mutex);
    auto it = held.paths.find(path);
    if (it == held.paths.end()) return;
    tasks = std::move(it->second.tasks);
    held.paths.erase(it);
  }
  platform::HomeLock::markHeld(path, false);
  for (auto& [owner, task] : tasks) task();
}

bool isBusy(int code);

// Whether a write could go through now: an exclusive lock is taken at once and given back.
// A file that cannot be opened or locked for another reason is not held: its owner finds out.
bool writable(const std::string& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    db.exec("begin exclusive");
    db.exec("rollback");
    return true;
  } catch (const SQLite::Exception& e) {
    return !isBusy(e.getErrorCode());
  } catch (const std::exception&) {
    return true;
  }
}

// Waits on a thread of its own (not awaited at the end: it stops when the program ends).
std::shared_ptr<platform::DispatchQueue> watcher() {
  static auto* queue = [] {
    auto made = new std::shared_ptr<platform::DispatchQueue>(
        std::make_shared<platform::DispatchQueue>("store-held"));
    (*made)->setAwaited(false);
    return made;
  }();
  return *queue;
}

void watch() {
  using namespace std::chrono;
  constexpr auto kStep = milliseconds(10);
  HeldFiles& held = heldFiles();
  for (;;) {
    std::vector<std::pair<std::string, std::function<bool()>>> paths;
    {
      std::lock_guard lock(held.mutex);
      if (held.paths.empty() || platform::DispatchQueue::ending()) {
        held.watching = false;
        return;
      }
      for (const auto& [path, hold] : held.paths) paths.emplace_back(path, hold.alsoFree);
    }
    bool allSaid = true;
    for (const auto& [path, alsoFree] : paths) {
      if ((!alsoFree || alsoFree()) && writable(path)) {
        setFree(path);
        continue;
      }
      bool say = false;
      {
        std::lock_guard lock(held.mutex);
        auto it = held.paths.find(path);
        if (it == held.paths.end()) continue;
        Hold& hold = it->second;
        if (!hold.said &&
            steady_clock::now() - hold.since >= milliseconds(KLSQLiteDatabase::kBusyTimeoutMs)) {
          hold.said = say = true;
        }
        allSaid = allSaid && hold.said;
      }
      // The home's one record of names held by another: a name is said once, in whichever
      // layer first finds it held.
      if (say && platform::HomeLock::markHeld(path, true)) sayHeld(path);
    }
    // Quick steps through the one wait, then the back-off; the end is heard at every step.
    const auto pause = allSaid ? milliseconds(KLSQLiteDatabase::kBackOffMs) : kStep;
    for (auto slept = milliseconds(0); slept < pause && !platform::DispatchQueue::ending();
         slept += kStep) {
      std::this_thread::sleep_for(kStep);
    }
  }
}

// A statement or an open of this process found the file locked past its quick wait: from now
// on none waits for it, and the watcher finds out whether it is held or was only busy.
void noteBusy(const std::string& path, std::function<bool()> alsoFree = nullptr) {
  HeldFiles& held = heldFiles();
  bool start = false;
  {
    std::lock_guard lock(held.mutex);
    Hold& hold = held.paths.try_emplace(path).first->second;
    if (alsoFree) hold.alsoFree = std::move(alsoFree);
    start = !held.watching;
    held.watching = true;
  }
  if (start && !watcher()->async(watch)) {
    std::lock_guard lock(held.mutex);
    held.watching = false;
  }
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

void KLSQLiteDatabase::whenFree(const std::string& path, const std::string& owner,
                                std::function<void()> task) {
  {
    HeldFiles& held = heldFiles();
    std::lock_guard lock(held.mutex);
    auto it = held.paths.find(path);
    if (it != held.paths.end()) {
      it->second.tasks[owner] = std::move(task);
      return;
    }
  }
  task();
}

void KLSQLiteDatabase::markHeld(const std::string& path, std::function<bool()> alsoFree) {
  noteBusy(path, std::move(alsoFree));
}

int KLSQLiteDatabase::busy(void* self, int count) {
  auto* database = static_cast<KLSQLiteDatabase*>(self);
  const double now =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  if (count == 0) database->busySince_ = now;
  if (heldElsewhere(database->path_) || now - database->busySince_ >= kQuickWaitMs) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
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
    // the file for a moment: a statement waits a little for it, and one held longer is
    // watched elsewhere (see noteBusy) while the statement fails at once.
    sqlite3_busy_handler(database->db_->getHandle(), &KLSQLiteDatabase::busy, database.get());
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
      noteBusy(path);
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
    // Perhaps a program stopped or hung while it holds the file: the watcher says so once.
    noteBusy(path_);
    return;
  }
  logFailure(path_, sql.c_str(), e);
}

void KLSQLiteDatabase::wrote() {
  if (sqlite3_get_autocommit(db_->getHandle()) == 0) return;
  setFree(path_);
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
