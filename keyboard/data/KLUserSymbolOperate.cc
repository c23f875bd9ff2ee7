#include "keyboard/data/KLUserSymbolOperate.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLStoreJournal.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

namespace pavona {
namespace {

using platform::DispatchQueue;
using platform::Log;

constexpr std::string_view kArea = "usersymbol";
constexpr std::string_view kFileName = "user_symbol.sqlite";

// The statements of one table; both tables have the same columns.
struct SymbolTable {
  KLSqlText findByName;
  KLSqlText updateCount;
  KLSqlText insert;
  KLSqlText listByCount;
  KLSqlText findByPair;
  KLSqlText updatePairCount;
  KLSqlText partnersByPair;
  bool logsNamelessRows;
};

constexpr SymbolTable kChinese{
    "select * from chinesesymbol where name = ?",
    "update chinesesymbol set feq = ? where name = ?",
    "insert into chinesesymbol (name,feq) values (?,?)",
    "select * from chinesesymbol order by feq desc",
    "select * from chinesesymbol where pair = ? order by feq desc",
    "update chinesesymbol set feq = ? where pair = ?",
    "select * from chinesesymbol where pair = ?",
    true,
};

constexpr SymbolTable kEnglish{
    "select * from englishsymbol where name = ?",
    "update englishsymbol set feq = ? where name = ?",
    "insert into englishsymbol (name,feq) values (?,?)",
    "select * from englishsymbol order by feq desc",
    "select * from englishsymbol where pair = ? order by feq desc",
    "update englishsymbol set feq = ? where pair = ?",
    "select * from englishsymbol where pair = ?",
    false,
};

// A change kept while another program held the store: a use counted in a table ("zh" or
// "en"; a new row gets `initialCount`), or a pair recalculation of a table.
struct KeptChange {
  enum class Kind { kUse, kPairs };
  Kind kind = Kind::kUse;
  std::string table;
  std::string symbol;
  int initialCount = 1;

  bool operator==(const KeptChange&) const = default;
};

// The one handle and what was kept while another program held the store, oldest first,
// bounded as the word store's are; kept in a journal too, which the next program takes in
// when this one ends first. The keyboard's thread uses the handle; the queue writes what
// was kept once the watcher finds the store free, and the journal: the lock serialises them.
struct SymbolStore {
  std::mutex mutex;
  std::unique_ptr<KLSQLiteDatabase> handle;
  std::deque<KeptChange> kept;
  std::unique_ptr<KLStoreJournal> journal;  // of the current home's store
  bool journalQueued = false;
  std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>("user-symbol-kept");
};

constexpr std::size_t kMaxKeptChanges = 4096;

SymbolStore& symbolStore() {
  static auto* instance = new SymbolStore;  // lives as long as the process, like its queue
  return *instance;
}

const SymbolTable& tableNamed(const std::string& name) {
  return name == "zh" ? kChinese : kEnglish;
}
std::string nameOf(const SymbolTable& table) { return &table == &kChinese ? "zh" : "en"; }

std::filesystem::path symbolStoreFolder() {
  return KLStoreDatabase::pathFor(kFileName).parent_path();
}

std::string symbolStorePath() { return KLStoreDatabase::pathFor(kFileName).string(); }

// Under the lock: this process's journal holds what is kept now (none: no journal).
void writeSymbolJournal() {
  SymbolStore& k = symbolStore();
  k.journalQueued = false;
  if (!k.journal) {
    if (k.kept.empty()) return;
    k.journal = std::make_unique<KLStoreJournal>(symbolStoreFolder(), "user_symbol");
  }
  std::vector<KLStoreJournal::Record> records;
  for (const KeptChange& change : k.kept) {
    if (change.kind == KeptChange::Kind::kPairs) {
      records.push_back({"pairs", change.table});
    } else {
      records.push_back({"use", change.table, change.symbol, std::to_string(change.initialCount)});
    }
  }
  k.journal->write(records);
}

// Under the lock, at the first open of a home's store: what programs that ended before their
// store was free kept goes first.
void takeInSymbolJournals() {
  SymbolStore& k = symbolStore();
  k.journal = std::make_unique<KLStoreJournal>(symbolStoreFolder(), "user_symbol");
  const auto records = k.journal->takeIn();
  if (records.empty()) return;
  std::deque<KeptChange> taken;
  for (const KLStoreJournal::Record& record : records) {
    const bool known = record.size() >= 2 && (record[1] == "zh" || record[1] == "en");
    if (known && record.size() == 4 && record[0] == "use") {
      taken.push_back({KeptChange::Kind::kUse, record[1], record[2], std::atoi(record[3].c_str())});
    } else if (known && record.size() == 2 && record[0] == "pairs") {
      taken.push_back({KeptChange::Kind::kPairs, record[1], {}, 0});
    }
  }
  k.kept.insert(k.kept.begin(), taken.begin(), taken.end());
  writeSymbolJournal();
  k.journal->dropTaken();
}

void drainKept();

// Under the lock: the open handle for the current home, opened (and seeded) on demand.
KLSQLiteDatabase* openHandle() {
  SymbolStore& k = symbolStore();
  std::unique_ptr<KLSQLiteDatabase>& handle = k.handle;
  const std::string path = symbolStorePath();
  // A statement that found the file damaged: that file is kept aside, when the path still
  // names it, and a fresh store starts. A file another process set aside is left: the
  // connection opens the one at the path.
  const bool same = handle && handle->path() == path;
  const bool damaged = same && handle->damaged();
  if (k.journal && k.journal->ownPath().parent_path() != symbolStoreFolder()) {
    // Another home: what the last one's store kept stays in its journal, for the next
    // program there.
    writeSymbolJournal();
    k.kept.clear();
    k.journal.reset();
  }
  // One another program holds is not opened until the watcher finds it free: no wait.
  if (!handle && KLSQLiteDatabase::heldElsewhere(path)) return nullptr;
  if (!same || damaged || handle->moved()) {
    const auto judged = damaged ? std::optional(handle->identity()) : std::nullopt;
    handle.reset();
    handle = KLStoreDatabase::openSeeded(kFileName, "user_symbol", judged ? &*judged : nullptr);
    if (handle && !k.journal) {
      takeInSymbolJournals();
      // Written once the caller's turn is over, without waiting for its next change.
      if (!k.kept.empty()) k.queue->async(drainKept);
    }
  }
  return handle.get();
}

bool countOnce(KLSQLiteDatabase& db, const SymbolTable& table, const std::string& symbol,
               int initialCount) {
  auto rows = db.query(table.findByName, {symbol});
  return rows && !rows->empty()
             ? db.execute(table.updateCount, {rows->front().integer("feq") + 1, symbol})
             : db.execute(table.insert, {symbol, std::int64_t{initialCount}});
}

// Inside a transaction of the caller's.
bool recalculatePairsIn(KLSQLiteDatabase& db, const SymbolTable& table) {
  for (std::int64_t group = 1;; ++group) {
    auto rows = db.query(table.findByPair, {group});
    if (!rows) return false;
    if (rows->empty()) return true;
    if (!db.execute(table.updatePairCount, {rows->front().integer("feq"), group})) return false;
  }
}

// Under the lock: writes the changes kept, oldest first, in one transaction: all of them or
// none, so that each reaches the store once. True when none is left.
bool applyKept(KLSQLiteDatabase& db) {
  SymbolStore& k = symbolStore();
  if (k.kept.empty()) return true;
  const bool applied = db.inTransaction([&] {
    for (const KeptChange& change : k.kept) {
      const SymbolTable& table = tableNamed(change.table);
      const bool ok = change.kind == KeptChange::Kind::kPairs
                          ? recalculatePairsIn(db, table)
                          : countOnce(db, table, change.symbol, change.initialCount);
      if (!ok) return false;
    }
    return true;
  });
  if (applied) k.kept.clear();
  return applied;
}

// Under the lock, once a change failed because another program holds the store: the changes
// stay (the oldest dropped past the bound), in the journal too, written after the caller's
// turn, and are written to the store by the queue when it lets go.
void keepChanges() {
  SymbolStore& k = symbolStore();
  while (k.kept.size() > kMaxKeptChanges) k.kept.pop_front();
  if (!k.journalQueued) {
    k.journalQueued = k.queue->async([] {
      std::lock_guard lock(symbolStore().mutex);
      writeSymbolJournal();
    });
    if (!k.journalQueued) writeSymbolJournal();  // the program ends: no queue runs it
  }
  KLSQLiteDatabase::whenFree(symbolStorePath(), "user-symbol",
                             [] { symbolStore().queue->async(drainKept); });
}

// Under the lock: makes the changes kept (and the one just added), in order. True when they
// reached the store or are kept; false when the store refuses them for good (none, read
// only: said where found), when they are dropped.
bool applyOrKeep() {
  SymbolStore& k = symbolStore();
  const std::string path = symbolStorePath();
  // A store another program holds is not touched: the change waits with the others.
  if (!KLSQLiteDatabase::heldElsewhere(path)) {
    // Twice at most: a file set aside meanwhile refused the write, and the changes go into
    // the file at the path.
    for (int attempt = 0; attempt < 2; ++attempt) {
      KLSQLiteDatabase* db = openHandle();
      if (db == nullptr) break;
      if (applyKept(*db)) {
        writeSymbolJournal();
        return true;
      }
      if (!db->damaged() && !db->moved()) break;
    }
    if (k.handle && k.handle->damaged()) openHandle();  // set aside now, not at the next use
  }
  if (KLSQLiteDatabase::heldElsewhere(path)) {
    keepChanges();
    return true;
  }
  k.kept.clear();
  writeSymbolJournal();
  return false;
}

// On the queue: the store was found free; what was kept is written.
void drainKept() {
  SymbolStore& k = symbolStore();
  std::lock_guard lock(k.mutex);
  if (k.kept.empty()) return;
  applyOrKeep();
}

bool countUse(const SymbolTable& table, const std::string& symbol, int initialCount) {
  SymbolStore& k = symbolStore();
  std::lock_guard lock(k.mutex);
  k.kept.push_back({KeptChange::Kind::kUse, nameOf(table), symbol, initialCount});
  return applyOrKeep();
}

void recalculatePairs(const SymbolTable& table) {
  SymbolStore& k = symbolStore();
  const KeptChange pairs{KeptChange::Kind::kPairs, nameOf(table), {}, 0};
  // Kept in order with the uses kept before it; one after another of the same table adds
  // nothing.
  if (k.kept.empty() || k.kept.back() != pairs) k.kept.push_back(pairs);
  applyOrKeep();
}

std::optional<std::vector<std::string>> symbolList(const SymbolTable& table) {
  SymbolStore& k = symbolStore();
  std::lock_guard lock(k.mutex);
  if (openHandle() == nullptr && !KLSQLiteDatabase::heldElsewhere(symbolStorePath())) {
    return std::nullopt;
  }
  recalculatePairs(table);
  KLSQLiteDatabase* db = openHandle();
  if (db == nullptr) return std::nullopt;
  std::vector<std::string> names;
  auto rows = db->query(table.listByCount);
  if (!rows) return names;
  for (const KLSqlRow& row : *rows) {
    if (row.isNull("name")) {
      if (table.logsNamelessRows) Log::error(kArea, "ERRRRROR");
      continue;
    }
    names.push_back(row.text("name"));
  }
  return names;
}

}  // namespace

KLSQLiteDatabase* KLUserSymbolOperate::dataBase() {
  std::lock_guard lock(symbolStore().mutex);
  return openHandle();
}

bool KLUserSymbolOperate::insertChineseSymbolWithFeq(const std::string& symbol, int initialCount) {
  return countUse(kChinese, symbol, initialCount);
}

bool KLUserSymbolOperate::insertEnglishSymbolWithFeq(const std::string& symbol, int initialCount) {
  return countUse(kEnglish, symbol, initialCount);
}

std::optional<std::vector<std::string>> KLUserSymbolOperate::getChineseSymbolArray() {
  return symbolList(kChinese);
}

std::optional<std::vector<std::string>> KLUserSymbolOperate::getEnglishSymbolArray() {
  return symbolList(kEnglish);
}

void KLUserSymbolOperate::reCacChineseFeqWithPair() {
  std::lock_guard lock(symbolStore().mutex);
  recalculatePairs(kChinese);
}

void KLUserSymbolOperate::reCacEnglishFeqWithPair() {
  std::lock_guard lock(symbolStore().mutex);
  recalculatePairs(kEnglish);
}

std::string KLUserSymbolOperate::getPairSymbolBySymbol(const std::string& symbol) {
  std::lock_guard lock(symbolStore().mutex);
  KLSQLiteDatabase* db = openHandle();
  if (db == nullptr) return {};
  auto rows = db->query(kChinese.findByName, {symbol});
  // Without a pair group there is no partner: NULL must not be read as group 0.
  if (!rows || rows->empty() || rows->front().isNull("pair")) return {};
  auto partners = db->query(kChinese.partnersByPair, {rows->front().integer("pair")});
  if (!partners) return {};
  for (const KLSqlRow& row : *partners) {
    if (!row.isNull("name") && row.text("name") != symbol) return row.text("name");
  }
  return {};
}

}  // namespace pavona
