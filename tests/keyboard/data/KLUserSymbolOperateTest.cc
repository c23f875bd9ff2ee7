#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLStoreJournal.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/TemporaryHome.h"
#include "tests/keyboard/data/DamagedPage.h"
#include "tests/keyboard/data/LockedDatabase.h"
#include "tests/platform/Eventually.h"

namespace pavona {
namespace {

using platform::Bundle;
using platform::FileManager;
using platform::TemporaryHome;

class KLUserSymbolOperateTest : public ::testing::Test {
 protected:
  std::filesystem::path dbPath() const { return KLStoreDatabase::pathFor("user_symbol.sqlite"); }

  // Replaces the seed copy with a small table of our own, before the store's first access.
  void writeFixture(const char* rowsSql) {
    SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table chinesesymbol (name text, feq integer, pair integer)");
    db.exec("create table englishsymbol (name text, feq integer, pair integer)");
    db.exec(rowsSql);
  }

  // A store of `count` long symbol rows, enough to fill several pages.
  void writeRows(int count) {
    writeFixture("select 1");
    SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE);
    SQLite::Statement insert(db, "insert into chinesesymbol values (?, 1, null)");
    for (int i = 0; i < count; ++i) {
      insert.bind(1, "symbol number " + std::to_string(i) + std::string(20, '.'));
      insert.exec();
      insert.reset();
    }
  }

  // Rows of one table as "name:feq:pair" ("-" for no pair), ordered by name.
  std::vector<std::string> rows(const char* table) const {
    SQLite::Database db(dbPath().string());
    SQLite::Statement q(db, std::string("select name, feq, pair from ") + table + " order by name");
    std::vector<std::string> out;
    while (q.executeStep()) {
      out.push_back(q.getColumn(0).getString() + ":" + std::to_string(q.getColumn(1).getInt()) +
                    ":" +
                    (q.getColumn(2).isNull() ? "-" : std::to_string(q.getColumn(2).getInt())));
    }
    return out;
  }

  int feq(const char* table, const std::string& name) const {
    SQLite::Database db(dbPath().string());
    db.setBusyTimeout(10000);  // the store may be writing what it kept meanwhile
    SQLite::Statement q(db, std::string("select feq from ") + table + " where name = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
  }

  TemporaryHome home_;
};

using testing_support::eventually;

TEST_F(KLUserSymbolOperateTest, SeedIsCopiedAndListsBothTablesMostUsedFirst) {
  auto chinese = KLUserSymbolOperate::getChineseSymbolArray();
  auto english = KLUserSymbolOperate::getEnglishSymbolArray();
  ASSERT_TRUE(chinese && english);
  EXPECT_TRUE(FileManager::fileExists(dbPath()));
  EXPECT_GT(chinese->size(), 10u);
  EXPECT_GT(english->size(), 10u);
  EXPECT_EQ(chinese->front(), "，");
  EXPECT_EQ(english->front(), ",");
}

TEST_F(KLUserSymbolOperateTest, CountingRaisesAnOldRowAndInsertsANewOneWithoutPair) {
  writeFixture(
      "insert into chinesesymbol values ('，', 5, null);"
      "insert into englishsymbol values (',', 7, null);");
  EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
  EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
  EXPECT_TRUE(KLUserSymbolOperate::insertEnglishSymbolWithFeq(",", 1));
  EXPECT_TRUE(KLUserSymbolOperate::insertEnglishSymbolWithFeq("§", 3));
  EXPECT_EQ(rows("chinesesymbol"), (std::vector<std::string>{"★:1:-", "，:6:-"}));
  EXPECT_EQ(rows("englishsymbol"), (std::vector<std::string>{",:8:-", "§:3:-"}));
}

// Symbols with quotes are values, never statement text: each keeps its own row.
TEST_F(KLUserSymbolOperateTest, ApostropheSymbolsAreCountedOnTheirOwnRows) {
  writeFixture("insert into englishsymbol values ('''', 4, null);");
  for (const std::string symbol : {"'", "''", "a'b", "' or 1=1 --"}) {
    SCOPED_TRACE(symbol);
    EXPECT_TRUE(KLUserSymbolOperate::insertEnglishSymbolWithFeq(symbol, 1));
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq(symbol, 1));
  }
  EXPECT_TRUE(KLUserSymbolOperate::insertEnglishSymbolWithFeq("'", 1));
  EXPECT_EQ(feq("englishsymbol", "'"), 6);
  EXPECT_EQ(feq("englishsymbol", "''"), 1);
  EXPECT_EQ(feq("chinesesymbol", "'"), 1);
  EXPECT_EQ(feq("chinesesymbol", "' or 1=1 --"), 1);
  EXPECT_EQ(rows("englishsymbol").size(), 4u);
  EXPECT_EQ(rows("chinesesymbol").size(), 4u);
}

TEST_F(KLUserSymbolOperateTest, ListReadGivesBothPairMembersTheRaisedCount) {
  writeFixture(
      "insert into chinesesymbol values ('，', 50, null), ('（', 10, 1), ('）', 10, 1),"
      " ('《', 20, 2), ('》', 20, 2);"
      "insert into englishsymbol values ('(', 3, 1), (')', 3, 1), ('.', 3, null);");
  for (int i = 0; i < 15; ++i) KLUserSymbolOperate::insertChineseSymbolWithFeq("）", 1);
  KLUserSymbolOperate::insertEnglishSymbolWithFeq("(", 1);

  auto chinese = KLUserSymbolOperate::getChineseSymbolArray();
  ASSERT_TRUE(chinese);
  ASSERT_EQ(chinese->size(), 5u);
  EXPECT_EQ((*chinese)[0], "，");
  // Both at 25, ahead of the 《》 pair at 20, next to each other.
  std::vector<std::string> second(chinese->begin() + 1, chinese->begin() + 3);
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, (std::vector<std::string>{"（", "）"}));
  EXPECT_EQ(feq("chinesesymbol", "（"), 25);

  auto english = KLUserSymbolOperate::getEnglishSymbolArray();
  ASSERT_TRUE(english);
  EXPECT_EQ(feq("englishsymbol", ")"), 4);
  EXPECT_EQ(english->back(), ".");
}

TEST_F(KLUserSymbolOperateTest, PairRecalculationStopsAtTheFirstMissingGroup) {
  writeFixture(
      "insert into chinesesymbol values ('a', 9, 1), ('b', 1, 1), ('c', 8, 3), ('d', 2, 3);");
  KLUserSymbolOperate::reCacChineseFeqWithPair();
  EXPECT_EQ(rows("chinesesymbol"), (std::vector<std::string>{"a:9:1", "b:9:1", "c:8:3", "d:2:3"}));
}

TEST_F(KLUserSymbolOperateTest, PartnersComeFromTheSamePairGroupOnly) {
  // "零" holds group 0: an unpaired symbol must not be paired with it.
  writeFixture(
      "insert into chinesesymbol values ('“', 5, 1), ('”', 5, 1), ('，', 9, null),"
      " ('零', 1, 0), ('单', 1, 2);"
      "insert into englishsymbol values ('x', 1, 3), ('y', 1, 3);");
  KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1);  // counted: no group
  const struct {
    const char* symbol;
    const char* partner;
  } cases[] = {
      {"“", "”"}, {"”", "“"}, {"，", ""}, {"★", ""}, {"单", ""}, {"不在", ""}, {"x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(KLUserSymbolOperate::getPairSymbolBySymbol(c.symbol), c.partner);
  }
}

TEST_F(KLUserSymbolOperateTest, WithoutASeedEveryOperationIsEmpty) {
  auto empty = std::make_shared<Bundle>(home_.path() / "empty-bundle");
  FileManager::createDirectory(home_.path() / "empty-bundle");
  auto previous = Bundle::setMain(empty);
  EXPECT_EQ(KLUserSymbolOperate::dataBase(), nullptr);
  EXPECT_FALSE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
  EXPECT_FALSE(KLUserSymbolOperate::insertEnglishSymbolWithFeq(",", 1));
  EXPECT_FALSE(KLUserSymbolOperate::getChineseSymbolArray());
  EXPECT_FALSE(KLUserSymbolOperate::getEnglishSymbolArray());
  EXPECT_EQ(KLUserSymbolOperate::getPairSymbolBySymbol("“"), "");
  Bundle::setMain(previous);
}

TEST_F(KLUserSymbolOperateTest, ABrokenFileIsKeptAsideAndReseeded) {
  const std::string header("SQLite format 3\0", 16);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"foreign file", "not a database"},
      {"broken pages", header + std::string(4080, '\x5a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryHome home;
    ASSERT_TRUE(FileManager::writeAtomically(dbPath(), c.bytes));
    ASSERT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
    EXPECT_EQ(FileManager::contentsAtPath(dbPath().string() + ".corrupt"), c.bytes);
  }
}

// A page broken past the first is found by the whole check when the store opens, or by the
// statement that first reads it once the store is open; either way the file is kept aside
// with one line, and a fresh store starts with the rows of the sound pages.
TEST_F(KLUserSymbolOperateTest, APageBrokenAnywhereIsFoundAndTheSoundRowsAreKept) {
  constexpr int kRows = 600;
  for (const bool openFirst : {false, true}) {
    SCOPED_TRACE(openFirst ? "found by a statement" : "found by the check");
    TemporaryHome home;
    writeRows(kRows);
    if (openFirst) {
      ASSERT_EQ(KLUserSymbolOperate::getChineseSymbolArray()->size(), kRows);
    }
    platform::LogCapture log(platform::LogLevel::Warning);
    ASSERT_TRUE(test::damageStorePage(dbPath(), 4));
    auto first = KLUserSymbolOperate::getChineseSymbolArray();
    auto list = openFirst ? KLUserSymbolOperate::getChineseSymbolArray() : first;
    ASSERT_TRUE(list);
    EXPECT_GT(list->size(), kRows / 2u);
    EXPECT_LT(list->size(), kRows);
    EXPECT_TRUE(FileManager::fileExists(dbPath().string() + ".corrupt"));
    ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    EXPECT_TRUE(
        log.contains("store: user_symbol.sqlite is damaged: kept aside as "
                     "user_symbol.sqlite.corrupt; a fresh one starts with the " +
                     std::to_string(list->size()) + " rows that still read"));
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
  }
}

// Whatever stands in the store's place that is not a file is kept aside, never followed: the
// file a link names stays as it was.
TEST_F(KLUserSymbolOperateTest, AFolderALinkOrAPipeInTheStoresPlaceIsKeptAside) {
  const auto outside = home_.path() / "outside.sqlite";
  for (const char* kind : {"folder", "link", "pipe"}) {
    SCOPED_TRACE(kind);
    TemporaryHome home;
    const std::string what(kind);
    std::filesystem::create_directories(dbPath().parent_path());
    if (what == "folder") std::filesystem::create_directories(dbPath() / "inside");
    if (what == "link") {
      ASSERT_TRUE(FileManager::writeAtomically(outside, "outside"));
      std::filesystem::create_symlink(outside, dbPath());
    }
    if (what == "pipe") {
      ASSERT_EQ(::mkfifo(dbPath().c_str(), 0600), 0);
    }
    platform::LogCapture log(platform::LogLevel::Warning);
    ASSERT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
    EXPECT_EQ(FileManager::kindOf(dbPath()), platform::FileKind::File);
    ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("is a " + std::string(what == "pipe" ? "special file" : kind) +
                             ", not a database: kept aside as user_symbol.sqlite.corrupt"));
    if (what == "link") {
      EXPECT_EQ(FileManager::contentsAtPath(outside), "outside");
    }
  }
}

// Each damaged-store event keeps its own copy: a later one never overwrites an earlier one.
TEST_F(KLUserSymbolOperateTest, EveryBrokenFileIsKeptUnderItsOwnNumber) {
  const std::string aside = dbPath().string() + ".corrupt";
  const std::vector<std::string> names = {aside, aside + ".2", aside + ".3"};
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string bytes = "damaged store, event " + std::to_string(i + 1);
    ASSERT_TRUE(FileManager::writeAtomically(dbPath(), bytes));
    ASSERT_TRUE(KLStoreDatabase::openSeeded("user_symbol.sqlite", "user_symbol"));
    for (size_t k = 0; k <= i; ++k) {
      EXPECT_EQ(FileManager::contentsAtPath(names[k]),
                "damaged store, event " + std::to_string(k + 1))
          << names[k];
    }
  }
}

// Two connections on one store (two processes on one home) both meet a damaged page: the
// first sets the damaged file aside and seeds a fresh store; the second, judging by the file
// it opened, finds the path naming another file and leaves that sound store in place. Its
// old connection writes nothing into the copy set aside.
TEST_F(KLUserSymbolOperateTest, OnlyTheFileThatWasFoundDamagedIsSetAside) {
  constexpr int kRows = 400;
  writeRows(kRows);
  auto first = KLStoreDatabase::openSeeded("user_symbol.sqlite", "user_symbol");
  auto second = KLStoreDatabase::openSeeded("user_symbol.sqlite", "user_symbol");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(test::damageStorePage(dbPath(), 4));
  platform::LogCapture log(platform::LogLevel::Info);
  EXPECT_FALSE(first->query("select count(*) from chinesesymbol where feq > 0"));
  EXPECT_FALSE(second->query("select count(*) from chinesesymbol where feq > 0"));
  ASSERT_TRUE(first->damaged() && second->damaged());
  const auto damaged = first->identity();
  first = KLStoreDatabase::openSeeded("user_symbol.sqlite", "user_symbol", &damaged);
  ASSERT_TRUE(first);
  const std::string aside = dbPath().string() + ".corrupt";
  ASSERT_TRUE(FileManager::fileExists(aside));
  const auto fresh = FileManager::identityOf(dbPath());
  const auto copy = FileManager::contentsAtPath(aside);

  EXPECT_TRUE(second->moved());
  EXPECT_FALSE(second->execute("insert into chinesesymbol values ('late', 1, null)"));
  const auto judged = second->identity();
  second = KLStoreDatabase::openSeeded("user_symbol.sqlite", "user_symbol", &judged);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->moved());
  EXPECT_EQ(FileManager::identityOf(dbPath()), fresh);
  EXPECT_FALSE(FileManager::fileExists(aside + ".2"));
  EXPECT_EQ(FileManager::contentsAtPath(aside), copy);
  EXPECT_TRUE(log.contains("user_symbol.sqlite was set aside already; the file there is used"));
  EXPECT_TRUE(second->execute("insert into chinesesymbol values ('late', 1, null)"));
  EXPECT_EQ(feq("chinesesymbol", "late"), 1);
}

// Another process set the store aside: the connection here opens the file at the path, and
// the use it counts lands there, not in the copy.
TEST_F(KLUserSymbolOperateTest, AStoreSetAsideElsewhereIsLeftForTheOneAtThePath) {
  ASSERT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
  const auto identity = FileManager::identityOf(dbPath());
  ASSERT_TRUE(identity);
  const auto aside = FileManager::setAside(dbPath(), *identity);
  ASSERT_TRUE(aside);
  ASSERT_TRUE(
      FileManager::copyItem(*Bundle::main()->pathForResource("user_symbol", "sqlite"), dbPath()));
  EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
  EXPECT_EQ(feq("chinesesymbol", "★"), 1);
  SQLite::Database copy(aside->string());
  SQLite::Statement q(copy, "select count(*) from chinesesymbol where name = '★'");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getInt(), 0);
}

// Another connection (the containing application, a second keyboard process) holding a
// write lock for a moment: the use is counted once it lets go.
TEST_F(KLUserSymbolOperateTest, AWriteOutlastsAnotherConnection) {
  ASSERT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());  // seeded
  const int before = std::max(feq("chinesesymbol", "，"), 0);
  {
    test::LockedDatabase other(dbPath(), std::chrono::milliseconds(300));
    ASSERT_TRUE(other.locked());
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("，", 1));
    EXPECT_TRUE(KLUserSymbolOperate::getEnglishSymbolArray());
  }
  EXPECT_TRUE(eventually([&] {
    KLUserSymbolOperate::getChineseSymbolArray();
    return feq("chinesesymbol", "，") == before + 1;
  }));
}

// A program stopped (or hung) while it holds the store: no count waits for it, one line says
// so once it was waited for off the keyboard's thread, and every use counted meanwhile is
// in the store once it is free (kept in a journal until then), with no further line.
TEST_F(KLUserSymbolOperateTest, UsesCountedWhileAStoppedProgramHoldsTheStoreAreKept) {
  ASSERT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());  // seeded
  const int before = std::max(feq("chinesesymbol", "★"), 0);
  const int englishBefore = feq("englishsymbol", "~");
  const std::filesystem::path journal =
      dbPath().parent_path() / (".user_symbol.pending." + std::to_string(::getpid()));
  {
    platform::LogCapture log(platform::LogLevel::Info);
    test::LockedDatabase stopped(dbPath(), std::chrono::milliseconds(3500));
    ASSERT_TRUE(stopped.locked());
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
      EXPECT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
    }
    EXPECT_TRUE(KLUserSymbolOperate::insertEnglishSymbolWithFeq("~", 7));
    EXPECT_LT(std::chrono::steady_clock::now() - begun,
              std::chrono::milliseconds(KLSQLiteDatabase::kBusyTimeoutMs));
    // Written after the caller's turn, which does not wait for it.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(journal); }));
    EXPECT_TRUE(eventually([&] { return !log.lines().empty(); }));
    ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("another program holds"));
  }
  platform::LogCapture log(platform::LogLevel::Info);
  EXPECT_TRUE(eventually([&] {
    KLUserSymbolOperate::getChineseSymbolArray();
    return feq("chinesesymbol", "★") == before + 5;
  }));
  EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
  EXPECT_EQ(feq("chinesesymbol", "★"), before + 6);
  EXPECT_EQ(feq("englishsymbol", "~"), englishBefore < 0 ? 7 : englishBefore + 1);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// What a program that ended before the store was free kept is counted by the next one to
// open the store, once.
TEST_F(KLUserSymbolOperateTest, AnEndedProgramsKeptUsesAreCountedByTheNext) {
  writeFixture("insert into chinesesymbol values ('，', 3, null)");
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::filesystem::path journal =
      dbPath().parent_path() / (".user_symbol.pending." + std::to_string(ended));
  ASSERT_TRUE(FileManager::writeAtomically(
      journal,
      KLStoreJournal::encode(
          {{"use", "zh", "，", "1"}, {"use", "zh", "，", "1"}, {"use", "en", "tab\there", "4"}})));
  EXPECT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
  EXPECT_EQ(feq("chinesesymbol", "，"), 5);
  EXPECT_EQ(feq("englishsymbol", "tab\there"), 4);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_TRUE(KLUserSymbolOperate::getChineseSymbolArray());
  EXPECT_EQ(feq("chinesesymbol", "，"), 5);
}

}  // namespace
}  // namespace pavona
