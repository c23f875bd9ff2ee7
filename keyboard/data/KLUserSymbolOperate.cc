#include "keyboard/data/KLUserSymbolOperate.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLStoreJournal.h"
#include "platform/Log.h"

namespace pavona {
namespace {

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

std::unique_ptr<KLSQLiteDatabase>& sharedHandle() {
  static std::unique_ptr<KLSQLiteDatabase> handle;
  return handle;
}

// A use counted while another program held the store: its table ("zh" or "en"), the symbol
// and the count of a new row.
struct KeptUse {
  std::string table;
  std::string symbol;
  int initialCount = 1;
};

// Uses counted while another program held the store, oldest first, bounded as the word
// store's are; kept in a journal too, which the next program takes in when this one ends
// first.
struct KeptUses {
  std::deque<KeptUse> uses;
  std::unique_ptr<KLStoreJournal> journal;  // of the current home's store
};

constexpr std::size_t kMaxKeptUses = 4096;

KeptUses& keptUses() {
  static KeptUses instance;
  return instance;
}

std::filesystem::path symbolStoreFolder() {
  return KLStoreDatabase::pathFor(kFileName).parent_path();
}

void writeSymbolJournal() {
  KeptUses& k = keptUses();
  if (!k.journal) {
    if (k.uses.empty()) return;
    k.journal = std::make_unique<KLStoreJournal>(symbolStoreFolder(), "user_symbol");
  }
  std::vector<KLStoreJournal::Record> records;
  for (const KeptUse& use : k.uses)
    records.push_back({"use", use.table, use.symbol, std::to_string(use.initialCount)});
  k.journal->write(records);
}

// At the first open of a home's store: the uses programs that ended before their store was
// free kept go first.
void takeInSymbolJournals() {
  KeptUses& k = keptUses();
  k.journal = std::make_unique<KLStoreJournal>(symbolStoreFolder(), "user_symbol");
  const auto records = k.journal->takeIn();
  if (records.empty()) return;
  std::deque<KeptUse> taken;
  for (const KLStoreJournal::Record& record : records) {
    if (record.size() != 4 || record[0] != "use" || (record[1] != "zh" && record[1] != "en"))
      continue;
    const int initial = std::atoi(record[3].c_str());
    taken.push_back({record[1], record[2], initial});
  }
  k.uses.insert(k.uses.begin(), taken.begin(), taken.end());
  writeSymbolJournal();
  k.journal->dropTaken();
}

bool countOnce(KLSQLiteDatabase& db, const SymbolTable& table, const std::string& symbol,
               int initialCount) {
  auto rows = db.query(table.findByName, {symbol});
  return rows && !rows->empty()
             ? db.execute(table.updateCount, {rows->front().integer("feq") + 1, symbol})
             : db.execute(table.insert, {symbol, std::int64_t{initialCount}});
}

// Counts the kept uses, oldest first, until one fails; true when none is left.
bool countKeptUses() {
  KeptUses& k = keptUses();
  if (k.uses.empty()) return true;
  const std::string path = KLStoreDatabase::pathFor(kFileName).string();
  if (KLSQLiteDatabase::heldElsewhere(path)) return false;
  KLSQLiteDatabase* db = KLUserSymbolOperate::dataBase();
  if (db == nullptr) return false;
  while (!k.uses.empty()) {
    const KeptUse& use = k.uses.front();
    if (!countOnce(*db, use.table == "zh" ? kChinese : kEnglish, use.symbol, use.initialCount))
      break;
    k.uses.pop_front();
  }
  writeSymbolJournal();
  return k.uses.empty();
}

bool countUse(const SymbolTable& table, const std::string& symbol, int initialCount) {
  KeptUses& k = keptUses();
  const std::string path = KLStoreDatabase::pathFor(kFileName).string();
  // A store another program holds is not touched: the use waits with the others.
  if (!KLSQLiteDatabase::heldElsewhere(path)) {
    if (countKeptUses()) {
      // Twice at most: a file another process set aside meanwhile refused the write, and the
      // use is counted in the file at the path.
      for (int attempt = 0; attempt < 2; ++attempt) {
        KLSQLiteDatabase* db = KLUserSymbolOperate::dataBase();
        if (db == nullptr) break;
        if (countOnce(*db, table, symbol, initialCount)) return true;
        if (db->damaged() || !db->moved()) break;
      }
    }
    // Refused for good (no store, read only): said where found.
    if (!KLSQLiteDatabase::heldElsewhere(path)) return false;
  }
  k.uses.push_back({&table == &kChinese ? "zh" : "en", symbol, initialCount});
  while (k.uses.size() > kMaxKeptUses) k.uses.pop_front();
  writeSymbolJournal();
  return true;
}

void recalculatePairs(const SymbolTable& table) {
  KLSQLiteDatabase* db = KLUserSymbolOperate::dataBase();
  if (db == nullptr) return;
  // One transaction: a single write to disk instead of one per group.
  db->inTransaction([&] {
    for (std::int64_t group = 1;; ++group) {
      auto rows = db->query(table.findByPair, {group});
      if (!rows || rows->empty()) return true;
      if (!db->execute(table.updatePairCount, {rows->front().integer("feq"), group})) return false;
    }
  });
}

std::optional<std::vector<std::string>> symbolList(const SymbolTable& table) {
  if (KLUserSymbolOperate::dataBase() == nullptr) return std::nullopt;
  countKeptUses();
  recalculatePairs(table);
  std::vector<std::string> names;
  auto rows = KLUserSymbolOperate::dataBase()->query(table.listByCount);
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
  std::unique_ptr<KLSQLiteDatabase>& handle = sharedHandle();
  const std::string path = KLStoreDatabase::pathFor(kFileName).string();
  // A statement that found the file damaged: that file is kept aside, when the path still
  // names it, and a fresh store starts. A file another process set aside is left: the
  // connection opens the one at the path.
  const bool same = handle && handle->path() == path;
  const bool damaged = same && handle->damaged();
  KeptUses& k = keptUses();
  if (k.journal && k.journal->ownPath().parent_path() != symbolStoreFolder()) {
    // Another home: what the last one's store kept stays in its journal, for the next
    // program there.
    writeSymbolJournal();
    k.uses.clear();
    k.journal.reset();
  }
  // One another program holds is not opened until the watcher finds it free: no wait.
  if (!handle && KLSQLiteDatabase::heldElsewhere(path)) return nullptr;
  if (!same || damaged || handle->moved()) {
    const auto judged = damaged ? std::optional(handle->identity()) : std::nullopt;
    handle.reset();
    handle = KLStoreDatabase::openSeeded(kFileName, "user_symbol", judged ? &*judged : nullptr);
    if (handle && !k.journal) takeInSymbolJournals();
  }
  return handle.get();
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

void KLUserSymbolOperate::reCacChineseFeqWithPair() { recalculatePairs(kChinese); }

void KLUserSymbolOperate::reCacEnglishFeqWithPair() { recalculatePairs(kEnglish); }

std::string KLUserSymbolOperate::getPairSymbolBySymbol(const std::string& symbol) {
  KLSQLiteDatabase* db = dataBase();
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
