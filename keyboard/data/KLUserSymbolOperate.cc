#include "keyboard/data/KLUserSymbolOperate.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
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

bool countUse(const SymbolTable& table, const std::string& symbol, int initialCount) {
  // Twice at most: a file another process set aside meanwhile refused the write, and the
  // use is counted in the file at the path.
  for (int attempt = 0; attempt < 2; ++attempt) {
    KLSQLiteDatabase* db = KLUserSymbolOperate::dataBase();
    if (db == nullptr) return false;
    auto rows = db->query(table.findByName, {symbol});
    const bool counted =
        rows && !rows->empty()
            ? db->execute(table.updateCount, {rows->front().integer("feq") + 1, symbol})
            : db->execute(table.insert, {symbol, std::int64_t{initialCount}});
    if (counted || db->damaged() || !db->moved()) return counted;
  }
  return false;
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
  if (!same || damaged || handle->moved()) {
    const auto judged = damaged ? std::optional(handle->identity()) : std::nullopt;
    handle.reset();
    handle = KLStoreDatabase::openSeeded(kFileName, "user_symbol", judged ? &*judged : nullptr);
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
