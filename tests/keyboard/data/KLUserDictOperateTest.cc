/*
 * Runs KLUserDictOperate, the user word store, end to end in a TemporaryHome, with a ManualClock
 * fixed at kNow and the Shanghai zone so the time and date candidates are fixed text. Words are
 * learned through insertDataToWordList and read back by key and board. countAndTime then checks
 * the rows on a separate SQLiteCpp connection. Other tests merge stored words, the time and the
 * date into candidate lists for the 26-key and nine-key bars, and migrate older table layouts.
 * Some hold the store from another connection or a stopped process; those check that learning goes
 * to a per-process journal, is written later, and never makes a keystroke wait.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLStoreJournal.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"
#include "tests/keyboard/data/DamagedPage.h"
#include "tests/keyboard/data/LockedDatabase.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/StoppedStoreHolder.h"

namespace pavona {
namespace {

using platform::Bundle;
using platform::Clock;
using platform::DateFormatter;
using platform::FileManager;
using platform::ManualClock;
using platform::SettingsStore;
using platform::TemporaryHome;

// 2023-11-15 14:13:20 in Shanghai: an afternoon, so a 12-hour clock would show 02:13.
constexpr double kNow = 1'700'028'800;

using testing_support::eventually;

// A 26-key row: the key goes in pingyin, pingyinshow stays empty, and the time defaults to 100
// seconds before kNow.
KLUserWordRow typed(std::string hanzi, std::string key, double time = kNow - 100) {
  KLUserWordRow row;
  row.hanzi = std::move(hanzi);
  row.pingyin = std::move(key);
  row.time = time;
  return row;
}

// Nine-key rows keep the digits as the key and the spelled pinyin in pingyinshow, which reads back
// through pinyin().
KLUserWordRow nineKey(std::string hanzi, std::string digits, std::string pinyin,
                      double time = kNow - 100) {
  KLUserWordRow row = typed(std::move(hanzi), std::move(digits), time);
  row.pingyinshow = std::move(pinyin);
  return row;
}

// Same as typed but with a datatype, so contact names and phones can be stored next to ordinary
// words.
KLUserWordRow contact(std::string text, std::string key, KLWordDataType datatype) {
  KLUserWordRow row = typed(std::move(text), std::move(key));
  row.datatype = datatype;
  return row;
}

// A candidate carrying only hanzi and a position, which is what the merges read from engine
// results.
std::shared_ptr<KLNineKeyWord> engineWord(std::string hanzi, int position) {
  auto word = std::make_shared<KLNineKeyWord>();
  word->setHanzi(std::move(hanzi));
  word->setPosition(position);
  return word;
}

// Positions count up from 0 in list order.
KLCandidateListRef listOf(std::vector<std::string> texts) {
  auto list = std::make_shared<KLCandidateList>();
  int position = 0;
  for (auto& text : texts) list->push_back(engineWord(std::move(text), position++));
  return list;
}

std::vector<std::string> texts(const KLCandidateListRef& list) {
  std::vector<std::string> out;
  for (const auto& item : *list) out.push_back(candidateText(item).value_or("<none>"));
  return out;
}

std::vector<std::string> hanziOf(const std::vector<std::shared_ptr<KLNineKeyWord>>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w->hanzi().value_or("<none>"));
  return out;
}

// Every test gets its own home and so its own store file, plus the shared manual clock that time
// and date candidates read.
class KLUserDictOperateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setShared hands back the clock it replaces; it is kept so TearDown can put it back after the
    // zone is cleared.
    previousClock_ = Clock::setShared(clock_);
    DateFormatter::setDefaultTimeZone("Asia/Shanghai");
  }
  void TearDown() override {
    DateFormatter::setDefaultTimeZone("");
    Clock::setShared(previousClock_);
  }

  // Resolved on every call, so after a nested TemporaryHome it names that home's store rather than
  // home_'s.
  std::filesystem::path dbPath() const { return KLStoreDatabase::pathFor("user_word.sqlite"); }

  // count and time of the row of that word on that board; count -1 when there is none.
  std::pair<int, double> countAndTime(const std::string& hanzi, int board) const {
    // A connection of its own, separate from the store's, so the check reads what was committed.
    SQLite::Database db(dbPath().string());
    db.setBusyTimeout(10000);  // the store may be writing what it kept meanwhile
    SQLite::Statement q(db, "select count, time from word where hanzi = ? and boardtype = ?");
    q.bind(1, hanzi);
    q.bind(2, board);
    // -1 marks a missing row; a real row never has that count.
    if (!q.executeStep()) return {-1, 0};
    return {q.getColumn(0).getInt(), q.getColumn(1).getDouble()};
  }

  // This process's journal of what it keeps while another program holds the store.
  std::filesystem::path journalPath() const {
    // Named after this process id, so each process keeps its own journal beside the store file.
    return dbPath().parent_path() / (".user_word.pending." + std::to_string(::getpid()));
  }

  TemporaryHome home_;
  // Stays at kNow unless a test moves it.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(kNow);
  std::shared_ptr<Clock> previousClock_;
};

TEST_F(KLUserDictOperateTest, LearningCountsPerWordAndBoard) {
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao", 1000), 0));
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao", 2000), 0));
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(nineKey("你好", "64426", "ni'hao", 3000), 1));
  // The second learning raises the count to 2 but keeps the first time, 1000; the same word on
  // board 1 is a separate row with count 1 and time 3000.
  EXPECT_EQ(countAndTime("你好", 0), (std::pair<int, double>{2, 1000}));
  EXPECT_EQ(countAndTime("你好", 1), (std::pair<int, double>{1, 3000}));

  auto board0 = KLUserDictOperate::getWordArrayByPingyin("ni'hao", 0);
  ASSERT_EQ(board0.size(), 1u);
  EXPECT_EQ(board0[0]->numberChar(), "ni'hao");
  EXPECT_EQ(board0[0]->pinyin(), "");  // 26-key rows have no display pinyin
  // Stored words carry position -1, so they differ from engine candidates, whose positions start
  // at 0.
  EXPECT_EQ(board0[0]->position(), -1);
  auto board1 = KLUserDictOperate::getWordArrayByPingyin("64426", 1);
  ASSERT_EQ(board1.size(), 1u);
  EXPECT_EQ(board1[0]->pinyin(), "ni'hao");
  // Rows are keyed by board too: the digits learned on board 1 find nothing on board 0.
  EXPECT_TRUE(KLUserDictOperate::getWordArrayByPingyin("64426", 0).empty());
}

// 石 is learned twice and leads with count 2; among the count-1 rows, 时 (time 300) comes before 是
// (time 200).
TEST_F(KLUserDictOperateTest, ReadsOrderByCountThenNewest) {
  KLUserDictOperate::insertDataToWordList(typed("石", "shi", 100), 0);
  KLUserDictOperate::insertDataToWordList(typed("是", "shi", 200), 0);
  KLUserDictOperate::insertDataToWordList(typed("时", "shi", 300), 0);
  KLUserDictOperate::insertDataToWordList(typed("石", "shi", 400), 0);
  EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin("shi", 0)),
            (std::vector<std::string>{"石", "时", "是"}));
}

// Words, keys and contacts with quotes are values, never statement text.
TEST_F(KLUserDictOperateTest, ApostrophesRoundTrip) {
  // Each case is learned twice: a count of 2 shows the second insert matched the first row by its
  // exact value instead of adding one.
  const struct {
    const char* hanzi;
    const char* key;
  } cases[] = {{"西安", "xi'an"},
               {"O'Neil", "o'neil"},
               {"'", "'"},
               {"a''b", "a'''b"},
               {"x' or '1'='1", "' or 1=1 --"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hanzi);
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed(c.hanzi, c.key), 0));
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed(c.hanzi, c.key), 0));
    EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin(c.key, 0)),
              std::vector<std::string>{c.hanzi});
    EXPECT_EQ(countAndTime(c.hanzi, 0).first, 2);
  }
  // The contact is stored under "darcy" but found under "d'arcy": contact look-ups here match the
  // stored key despite the apostrophe.
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
      contact("D'Arcy", "darcy", KLWordDataType::kContactName), 0));
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("d'arcy", KLWordDataType::kContactName, 0),
            "D'Arcy");
  // Removal is by hanzi and takes only that word; the row for 西安 keeps its count of 2.
  EXPECT_TRUE(KLUserDictOperate::removeDataFromWordList("O'Neil"));
  EXPECT_TRUE(KLUserDictOperate::getWordArrayByPingyin("o'neil", 0).empty());
  EXPECT_EQ(countAndTime("西安", 0).first, 2);
}

// Older seeds lack one or both of the last columns; each is added on its own.
TEST_F(KLUserDictOperateTest, FirstLearningMigratesAnOlderTable) {
  // Each seed lacks pingyinshow, datatype or both; learning must add only what is missing.
  const struct {
    const char* name;
    const char* create;
  } seeds[] = {
      {"neither",
       "create table word (hanzi text, count integer, pingyin text, "
       "position integer, boardtype integer, time real)"},
      {"only pingyinshow",
       "create table word (hanzi text, count integer, pingyin text, "
       "position integer, boardtype integer, time real, pingyinshow text)"},
      {"only datatype",
       "create table word (hanzi text, count integer, pingyin text, "
       "position integer, boardtype integer, time real, datatype integer)"},
  };
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // A fresh home per seed, so each seed writes its own store file.
    TemporaryHome home;
    {
      SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec(seed.create);
      // The doubled quote is SQL escaping, so the stored key is jiu'ci, which the later learning
      // must match.
      db.exec(
          "insert into word (hanzi, count, pingyin, position, boardtype, time) "
          "values ('旧词', 3, 'jiu''ci', -1, 0, 10)");
    }
    // The first learning is a nine-key row, which needs pingyinshow; the typed one that follows
    // raises the old row's count from 3 to 4.
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(nineKey("新词", "5424", "xin'ci"), 1));
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("旧词", "jiu'ci"), 0));
    EXPECT_EQ(countAndTime("旧词", 0).first, 4);
    auto words = KLUserDictOperate::getWordArrayByPingyin("5424", 1);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->pinyin(), "xin'ci");
    // Rows read from the migrated table come back as kTyped.
    EXPECT_EQ(words[0]->datatype(), KLWordDataType::kTyped);
  }
}

// An older store is read as it is found, before any learning: the look-ups name the
// newer columns, which the store adds when it opens the file.
TEST_F(KLUserDictOperateTest, AnOlderTableIsReadableBeforeTheFirstLearning) {
  {
    // The old layout has neither newer column and holds one row per board.
    SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "create table word (hanzi text, count integer, pingyin text, "
        "position integer, boardtype integer, time real)");
    db.exec(
        "insert into word (hanzi, count, pingyin, position, boardtype, time) values "
        "('旧词', 3, 'jiu''ci', -1, 0, 10), ('旧词', 2, '5424', 0, 1, 10)");
  }
  auto board0 = KLUserDictOperate::getWordArrayByPingyin("jiu'ci", 0);
  ASSERT_EQ(hanziOf(board0), std::vector<std::string>{"旧词"});
  EXPECT_EQ(board0[0]->datatype(), KLWordDataType::kTyped);
  // The stored word moves ahead of the engine's list: 旧词 first, then 就此.
  EXPECT_EQ(
      texts(KLUserDictOperate::insertUserDictionaryWord(listOf({"就此", "旧词"}), "jiu'ci", 0)),
      (std::vector<std::string>{"旧词", "就此"}));
  // The nine-key merge finds the board-1 row under its digits.
  EXPECT_EQ(texts(KLUserDictOperate::insertUserDictionaryWordToKLWord(listOf({"就此", "旧词"}),
                                                                      "5424", std::nullopt)),
            (std::vector<std::string>{"旧词", "就此"}));
  // The old table has no contact rows, so the contact look-up finds nothing.
  EXPECT_FALSE(KLUserDictOperate::getHanziByPingyin("jiuci", KLWordDataType::kContactName, 0));
}

// Another connection holding a write lock for a moment: the learning does not fail, and the
// words are in the store once it lets go.
TEST_F(KLUserDictOperateTest, LearningOutlastsAnotherConnection) {
  // The store must exist before LockedDatabase can take its lock.
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao"), 0));
  {
    // Another connection holds a write lock for 300 ms, then lets go when this scope ends.
    test::LockedDatabase other(dbPath(), std::chrono::milliseconds(300));
    ASSERT_TRUE(other.locked());
    // The learning still reports success while the lock is held; eventually then polls until both
    // words are written.
    EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao"), 0));
    EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(typed("再见", "zai'jian"), 0));
  }
  EXPECT_TRUE(eventually(
      [&] { return countAndTime("你好", 0).first == 2 && countAndTime("再见", 0).first == 1; }));
}

// A program stopped (or hung) while it holds the store, from before this one opens it or
// from after: no learning or look-up waits for it, one line says so once the store was
// waited for off the keyboard's thread, and every word learned meanwhile is written once
// the store is free, with no further line.
TEST_F(KLUserDictOperateTest, WordsLearnedWhileAnotherHoldsTheStoreAreKept) {
  // false: the store is already held when this process first opens it; true: it is opened and
  // written before being held.
  for (const bool openedBefore : {false, true}) {
    SCOPED_TRACE(openedBefore ? "held after the open" : "held at the open");
    // A seeded store of a home this process has not opened yet.
    TemporaryHome seeded;
    // dataBase() creates the store in a throwaway home, and the file is copied into a fresh one,
    // so this home has a store that this process has not yet opened.
    ASSERT_TRUE(KLUserDictOperate::dataBase());
    const std::filesystem::path seed = dbPath();
    TemporaryHome home;
    std::filesystem::create_directories(dbPath().parent_path());
    std::filesystem::copy_file(seed, dbPath());
    if (openedBefore) {
      // Learning 你好 once here is why its count ends at 2 rather than 1 in this run.
      ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao"), 0));
    }
    const std::vector<std::string> words = {"点化", "很好", "再见", "你好"};
    {
      platform::LogCapture log(platform::LogLevel::Info);
      test::LockedDatabase stopped(dbPath(), std::chrono::milliseconds(3500));
      ASSERT_TRUE(stopped.locked());
      const auto begun = std::chrono::steady_clock::now();
      for (const std::string& word : words) {
        EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(typed(word, "x"), 0));
        // While the store is held, a look-up returns empty at once rather than waiting for it.
        EXPECT_TRUE(KLUserDictOperate::getWordArrayByPingyin("x", 0).empty());
      }
      // The one wait is not the keyboard's: all of it together is well within it.
      EXPECT_LT(std::chrono::steady_clock::now() - begun,
                std::chrono::milliseconds(KLSQLiteDatabase::kBusyTimeoutMs));
      // The line is written off the keyboard's thread, so it is polled for.
      EXPECT_TRUE(eventually([&] { return !log.lines().empty(); }));
      ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
      EXPECT_TRUE(log.contains("another program holds"));
    }
    platform::LogCapture log(platform::LogLevel::Info);
    // A word learned after the holder lets go; waiting for it and 点化 together shows the kept words
    // and the new one both reached the store.
    EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(typed("回来", "hui'lai"), 0));
    EXPECT_TRUE(eventually(
        [&] { return countAndTime("点化", 0).first == 1 && countAndTime("回来", 0).first == 1; }));
    EXPECT_EQ(countAndTime("再见", 0).first, 1);
    EXPECT_EQ(countAndTime("你好", 0).first, openedBefore ? 2 : 1);
    // Writing the journal out after the store is free adds no further line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    // Nothing is kept any more: no journal is left.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(journalPath()); }));
  }
}

// What programs that ended before the store was free kept is learned by the next one to
// open the store, once; a damaged journal is left aside with one line.
TEST_F(KLUserDictOperateTest, AnEndedProgramsKeptWordsAreLearnedByTheNext) {
  // This learning goes to home_'s store; the next home starts with an empty store folder.
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao"), 0));
  TemporaryHome next;  // the next program's first open of its store
  ASSERT_TRUE(FileManager::createDirectory(dbPath().parent_path()));
  // A reaped child's id stands for a program that has ended, which is the only kind of journal
  // that is taken in.
  auto ended = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
  };
  const std::string first = ended(), second = ended(), damaged = ended();
  const auto journal = [&](const std::string& pid) {
    return dbPath().parent_path() / (".user_word.pending." + pid);
  };
  ASSERT_TRUE(FileManager::writeAtomically(
      journal(first), KLStoreJournal::encode({
                          {"word", "0", "你好", "1", "ni'hao", "-1", "100", "0", "", "0"},
                          {"word", "1", "再见", "1", "92426", "-1", "200", "1", "zai'jian", ""},
                      })));
  // The second journal learns 你好 once more and holds a record for board 7, which must not reach
  // the store.
  ASSERT_TRUE(FileManager::writeAtomically(
      journal(second),
      KLStoreJournal::encode({{"word", "0", "你好", "1", "ni'hao", "-1", "300", "0", "", "0"},
                              {"word", "7", "坏板", "1", "x", "-1", "300", "0", "", "0"}})));
  // A journal cut off mid-record, which must be set aside with one line.
  ASSERT_TRUE(FileManager::writeAtomically(journal(damaged), "pavona kept records 1\nword\t"));
  platform::LogCapture log(platform::LogLevel::Info);
  // The first look-up of the new home opens its store, which takes in the journals before reading.
  EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin("ni'hao", 0)),
            std::vector<std::string>{"你好"});
  // 你好 appears once in each whole journal, so its count is 2, and the earlier time, 100, is kept
  // over 300.
  EXPECT_EQ(countAndTime("你好", 0), (std::pair<int, double>{2, 100}));
  auto nineKey = KLUserDictOperate::getWordArrayByPingyin("92426", 1);
  ASSERT_EQ(hanziOf(nineKey), std::vector<std::string>{"再见"});
  EXPECT_EQ(nineKey[0]->pinyin(), "zai'jian");
  // The board-7 record was not stored.
  EXPECT_EQ(countAndTime("坏板", 0).first, -1);
  EXPECT_TRUE(log.contains(damaged + " is damaged")) << testing::PrintToString(log.lines());
  // Each journal is gone from its pending name: the two whole ones taken in, the damaged one set
  // aside.
  for (const std::string& pid : {first, second, damaged}) {
    EXPECT_FALSE(std::filesystem::exists(journal(pid))) << pid;
  }
  // Taken in once: a later look-up learns nothing more.
  KLUserDictOperate::getWordArrayByPingyin("ni'hao", 0);
  // A second look-up does not take the journals in again: the count stays 2.
  EXPECT_EQ(countAndTime("你好", 0).first, 2);
}

// Damage on the word table's own first page: nothing reads through the table, but the
// indexes still hold each word, its key and its board, and those rows start the fresh store.
TEST_F(KLUserDictOperateTest, DamageToTheTablesRootKeepsWhatTheIndexesHold) {
  // 60 words spread over boards 0 and 1, enough for the table to span more than its root page.
  constexpr int kWords = 60;
  for (int i = 0; i < kWords; ++i) {
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
        typed("词语" + std::to_string(i), "ci'yu" + std::to_string(i)), i % 2));
  }
  int root = 0;
  {
    SQLite::Database db(dbPath().string());
    // SQLite numbers pages from 1, and sqlite_master gives the word table's root page.
    SQLite::Statement q(db, "select rootpage from sqlite_master where name = 'word'");
    ASSERT_TRUE(q.executeStep());
    root = q.getColumn(0).getInt();
  }
  ASSERT_TRUE(test::damageStorePage(dbPath(), static_cast<unsigned>(root - 1)));
  platform::LogCapture log(platform::LogLevel::Info);
  // The first read meets the damage, rebuilds the store from the index rows and logs how many it
  // kept.
  EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin("ci'yu0", 0)),
            std::vector<std::string>{"词语0"});
  EXPECT_TRUE(log.contains("with the " + std::to_string(kWords) + " rows that still read"))
      << testing::PrintToString(log.lines());
  for (int i = 0; i < kWords; ++i) {
    EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin("ci'yu" + std::to_string(i), i % 2)),
              std::vector<std::string>{"词语" + std::to_string(i)});
  }
  // Learning goes on from the rows kept.
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("词语0", "ci'yu0"), 0));
  // The count reads 1 after this learning although the word was learned once before the damage:
  // the rebuilt rows hold word, key and board but not the old count.
  EXPECT_EQ(countAndTime("词语0", 0).first, 1);
}

// Another program stopped (SIGSTOP) at each point of a store transaction, before this one
// opens the store or after, and then let go (SIGCONT) or killed: while it is stopped no
// learning or look-up waits for it, one line says so, and once it is gone every word learned
// meanwhile is in the store, and the words it wrote itself when it went on.
enum class StopPoint { kReading, kWriting, kCommitting };
// One case: where the holder stops, whether this process opened the store first, and whether the
// holder is then killed or let go.
struct StoppedHolder {
  StopPoint point;
  bool openedBefore;
  bool killed;
};

// Gives each case a readable name, for example WritingAtTheOpenThenKilled.
std::string nameOf(const StoppedHolder& c) {
  const char* point = c.point == StopPoint::kReading   ? "Reading"
                      : c.point == StopPoint::kWriting ? "Writing"
                                                       : "Committing";
  return std::string(point) + (c.openedBefore ? "AfterTheOpen" : "AtTheOpen") +
         (c.killed ? "ThenKilled" : "ThenLetGo");
}

class StoppedHolderTest : public KLUserDictOperateTest,
                          public testing::WithParamInterface<StoppedHolder> {};

// 3 stop points × 2 open orders × 2 endings = 12 cases.
std::vector<StoppedHolder> everyStoppedHolder() {
  std::vector<StoppedHolder> cases;
  for (StopPoint point : {StopPoint::kReading, StopPoint::kWriting, StopPoint::kCommitting})
    for (bool openedBefore : {false, true})
      for (bool killed : {false, true}) cases.push_back({point, openedBefore, killed});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, StoppedHolderTest, testing::ValuesIn(everyStoppedHolder()),
                         [](const auto& info) { return nameOf(info.param); });

TEST_P(StoppedHolderTest, NoWordIsLostAndNoKeystrokeWaits) {
  const StoppedHolder& c = GetParam();
  TemporaryHome seeded;
  // As in the test above: the seed is made in a throwaway home and copied, so the store here is
  // not yet open.
  ASSERT_TRUE(KLUserDictOperate::dataBase());
  const std::filesystem::path seed = dbPath();
  TemporaryHome home;
  std::filesystem::create_directories(dbPath().parent_path());
  std::filesystem::copy_file(seed, dbPath());
  if (c.openedBefore) {
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(typed("你好", "x"), 0));
  }

  // The holder: a process of its own, stopped inside its transaction.
  testing_support::StoppedStoreHolder holder(
      dbPath().string(),
      c.point == StopPoint::kReading   ? "begin"
      : c.point == StopPoint::kWriting ? "begin immediate"
                                       : "begin exclusive",
      c.point == StopPoint::kReading
          ? "select count(*) from word"
          : "insert into word (hanzi, count, pingyin, position, boardtype, time) values "
            "('别人', 1, 'x', -1, 0, 1)");
  // The holder must be stopped inside its transaction before any learning, or nothing is being
  // held.
  ASSERT_TRUE(holder.stopped());

  // 点化 is learned twice, so it must end with count 2.
  const std::vector<std::string> words = {"点化", "很好", "你好", "点化"};
  {
    platform::LogCapture log(platform::LogLevel::Info);
    const auto begun = std::chrono::steady_clock::now();
    for (const std::string& word : words) {
      EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(typed(word, "x"), 0));
      KLUserDictOperate::getWordArrayByPingyin("x", 0);
    }
    // All eight calls together finish within one busy timeout, so none of them waited out the
    // lock.
    EXPECT_LT(std::chrono::steady_clock::now() - begun,
              std::chrono::milliseconds(KLSQLiteDatabase::kBusyTimeoutMs));
    EXPECT_TRUE(eventually([&] { return !log.lines().empty(); }));
    EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("another program holds"));
    // The words learned meanwhile sit in this process's journal.
    EXPECT_TRUE(std::filesystem::exists(journalPath()));
    // end reports the signal the holder died of: SIGKILL when killed, 0 when it was let go and
    // finished.
    EXPECT_EQ(holder.end(c.killed ? SIGKILL : SIGCONT), c.killed ? SIGKILL : 0);
    EXPECT_TRUE(eventually([&] {
      return countAndTime("点化", 0).first == 2 && countAndTime("很好", 0).first == 1 &&
             countAndTime("你好", 0).first == (c.openedBefore ? 2 : 1);
    })) << testing::PrintToString(log.lines());
    // 别人 is stored only when a writing holder was let go and committed; a killed holder's
    // transaction is rolled back, and a reading holder never inserts it.
    EXPECT_EQ(countAndTime("别人", 0).first, c.killed || c.point == StopPoint::kReading ? -1 : 1);
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(journalPath()); }));
    // The store coming free and the journal being written add no line beyond the first.
    EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  }
}

TEST_F(KLUserDictOperateTest, TwentySixKeyMergeWithTimeAndDate) {
  KLUserDictOperate::insertDataToWordList(typed("诗集", "shi'ji", 100), 0);
  KLUserDictOperate::insertDataToWordList(typed("实际", "shi'ji", 200), 0);
  KLUserDictOperate::insertDataToWordList(typed("实际", "shi'ji", 300), 0);
  KLUserDictOperate::insertDataToWordList(typed("时间", "shi'jian"), 0);
  // Stored words with the key move to the front in count order, so 实际 (count 2) comes before 诗集;
  // the time text follows the first candidate for shi'jian and s'j, and the date text for ri'qi
  // and r'q; an empty list stays empty, and a key with no stored word or special entry leaves the
  // list as it was.
  const struct {
    const char* key;
    std::vector<std::string> list;
    std::vector<std::string> merged;
  } cases[] = {
      {"shi'ji", {"世纪", "实际", "时机"}, {"实际", "诗集", "世纪", "时机"}},
      {"shi'jian", {"时间", "事件"}, {"时间", "14:13", "事件"}},
      {"s'j", {"数据"}, {"数据", "14:13"}},
      {"ri'qi", {"日期"}, {"日期", "11月15日"}},
      {"r'q", {"热情", "人群"}, {"热情", "11月15日", "人群"}},
      {"shi'jian", {}, {}},
      {"nothing", {"无"}, {"无"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto list = listOf(c.list);
    auto merged = KLUserDictOperate::insertUserDictionaryWord(list, c.key, 0);
    // The merge changes the given list in place and returns that same list.
    EXPECT_EQ(merged, list);
    EXPECT_EQ(texts(merged), c.merged);
  }
  auto withTime = KLUserDictOperate::insertUserDictionaryWord(listOf({"是"}), "s'j", 0);
  // The inserted time candidate at index 1 carries kTime and the key that was typed.
  auto time = candidateWord((*withTime)[1]);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->datatype(), KLWordDataType::kTime);
  EXPECT_EQ(time->pinyin(), "s'j");
  auto withDate = KLUserDictOperate::insertUserDictionaryWord(listOf({"日"}), "ri'qi", 0);
  // The inserted date candidate at index 1 carries kDate.
  EXPECT_EQ(candidateWord((*withDate)[1])->datatype(), KLWordDataType::kDate);
}

// Contacts are stored under the name's letters; the 26-key bar spells them with "'".
TEST_F(KLUserDictOperateTest, ContactsReachTheTwentySixKeyBarUnderTheSpelledKey) {
  KLUserDictOperate::insertDataToWordList(contact("张三", "zhangsan", KLWordDataType::kContactName),
                                          0);
  KLUserDictOperate::insertDataToWordList(
      contact("张三:13800000000", "zhangsan", KLWordDataType::kContactPhone), 0);
  // The phone is also stored on board 1 under digits; board 1 has no name row.
  KLUserDictOperate::insertDataToWordList(
      contact("张三:13800000000", "94264726", KLWordDataType::kContactPhone), 1);
  auto merged = KLUserDictOperate::insertUserDictionaryWord(listOf({"张三:13800000000", "章三"}),
                                                            "zhang'san", 0);
  // The phone entry only removes its twin; the name goes to the front.
  EXPECT_EQ(texts(merged), (std::vector<std::string>{"张三", "章三"}));
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("zhang'san", KLWordDataType::kContactName, 0),
            "张三");
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("zhang'san", KLWordDataType::kContactPhone, 0),
            "张三:13800000000");
  // The phone is found both under the stored key and under the spelled one.
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("zhangsan", KLWordDataType::kContactPhone, 0),
            "张三:13800000000");
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("94264726", KLWordDataType::kContactPhone, 1),
            "张三:13800000000");
  // Board 1 holds only the phone, so asking for the name there finds nothing.
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("94264726", KLWordDataType::kContactName, 1),
            std::nullopt);
  // Typed words keep their exact key.
  KLUserDictOperate::insertDataToWordList(typed("长生", "changsheng"), 0);
  // A typed word is not found under the spelled key.
  EXPECT_TRUE(KLUserDictOperate::getWordArrayByPingyin("chang'sheng", 0).empty());
  // Removing the contacts leaves typed words in place.
  EXPECT_TRUE(KLUserDictOperate::removeAdressList());
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("zhangsan", KLWordDataType::kContactName, 0),
            std::nullopt);
  EXPECT_EQ(hanziOf(KLUserDictOperate::getWordArrayByPingyin("changsheng", 0)),
            std::vector<std::string>{"长生"});
}

TEST_F(KLUserDictOperateTest, NineKeyMergeWithTimeDateAndFixedPinyin) {
  KLUserDictOperate::insertDataToWordList(nineKey("你好", "64426", "ni'hao"), 1);
  KLUserDictOperate::insertDataToWordList(nineKey("时间", "7445426", "shi'jian"), 1);
  // An empty fixed pinyin merges like none; a non-empty one drops stored words longer than what is
  // left to choose, and the time still follows the first candidate.
  const struct {
    const char* digits;
    std::optional<std::string> fixed;
    std::vector<std::string> list;
    std::vector<std::string> merged;
  } cases[] = {
      {"64426", std::nullopt, {"你好", "拟好"}, {"你好", "拟好"}},
      {"64426", "", {"拟好", "你好"}, {"你好", "拟好"}},
      // "你" is chosen already: "你好" would commit "你你好".
      {"64426", "ni", {"好", "号"}, {"好", "号"}},
      {"7445426", std::nullopt, {"事件", "时间"}, {"时间", "14:13", "事件"}},
      {"7445426", "shi", {"间", "件"}, {"间", "14:13", "件"}},
      {"7474", std::nullopt, {"日期"}, {"日期", "11月15日"}},
      {"7445426", std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.digits) + " fixed " + c.fixed.value_or("(none)"));
    auto merged =
        KLUserDictOperate::insertUserDictionaryWordToKLWord(listOf(c.list), c.digits, c.fixed);
    EXPECT_EQ(texts(merged), c.merged);
  }
  auto merged =
      KLUserDictOperate::insertUserDictionaryWordToKLWord(listOf({"拟好"}), "64426", std::nullopt);
  // A stored word moved to the front is marked fullPinyin, has position -1 and carries both the
  // digits and the spelled pinyin.
  auto stored = candidateWord(merged->front());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->fullPinyin());
  EXPECT_EQ(stored->position(), -1);
  EXPECT_EQ(stored->numberChar(), "64426");
  EXPECT_EQ(stored->pinyin(), "ni'hao");

  // The list of dictionaries takes the stored words as read.
  auto dicts = std::make_shared<KLCandidateList>();
  // Dictionary entries rather than words: after the merge they keep their order, and the front one
  // reads as a word without fullPinyin.
  dicts->push_back(KLCandidateDict{"你好", 0, std::nullopt});
  dicts->push_back(KLCandidateDict{"拟好", 1, std::nullopt});
  KLUserDictOperate::insertUserDictionaryWord(dicts, "64426", std::nullopt);
  EXPECT_EQ(texts(dicts), (std::vector<std::string>{"你好", "拟好"}));
  ASSERT_TRUE(candidateWord(dicts->front()));
  EXPECT_FALSE(candidateWord(dicts->front())->fullPinyin());
}

// Four threads learn one shared word and one word each 25 times, with no locking of their own.
TEST_F(KLUserDictOperateTest, FourThreadsLearningLoseNoCounts) {
  constexpr int kPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        KLUserDictOperate::insertDataToWordList(typed("共同", "gong'tong"), 0);
        KLUserDictOperate::insertDataToWordList(typed("线程" + std::to_string(t), "xian'cheng"), 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 × 25 = 100 learnings of the shared word must all count.
  EXPECT_EQ(countAndTime("共同", 0).first, 4 * kPerThread);
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(countAndTime("线程" + std::to_string(t), 0).first, kPerThread);
}

TEST_F(KLUserDictOperateTest, WithoutASeedLearningFailsAndMergesAddOnlyTheTime) {
  // A bundle folder with no seed store in it, so no store can be made.
  FileManager::createDirectory(home_.path() / "empty-bundle");
  auto previous = Bundle::setMain(std::make_shared<Bundle>(home_.path() / "empty-bundle"));
  EXPECT_EQ(KLUserDictOperate::dataBase(), nullptr);
  EXPECT_FALSE(KLUserDictOperate::insertDataToWordList(typed("你好", "ni'hao"), 0));
  EXPECT_TRUE(KLUserDictOperate::getWordArrayByPingyin("ni'hao", 0).empty());
  EXPECT_EQ(KLUserDictOperate::getHanziByPingyin("ni'hao", KLWordDataType::kContactName, 0),
            std::nullopt);
  // Without a store the merge still adds the time text after the first candidate.
  EXPECT_EQ(texts(KLUserDictOperate::insertUserDictionaryWord(listOf({"是"}), "s'j", 0)),
            (std::vector<std::string>{"是", "14:13"}));
  bool outcome = true;
  platform::OwnedWork work;
  // The export reports failure through its callback.
  KLUserDictOperate::invertWordListToFileFromTime(std::nullopt, work.group(),
                                                  [&](bool ok) { outcome = ok; });
  EXPECT_FALSE(outcome);
  Bundle::setMain(previous);
}

TEST_F(KLUserDictOperateTest, DeviceIdentifierIsMadeOnceAndKeptInTheKeyboardSettings) {
  const std::string id = KLUserDictOperate::deviceIdentifier();
  // 36 characters, and the same value on the next call.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(KLUserDictOperate::deviceIdentifier(), id);
  SettingsStore::setStandard(nullptr);  // read back from the file
  // The id is read back from the standard settings and is absent from the app group's.
  EXPECT_EQ(SettingsStore::standard()->stringForKey("device_identifier"), id);
  EXPECT_FALSE(SettingsStore::appGroup()->stringForKey("device_identifier"));
  TemporaryHome otherDevice;
  // A new home holds no saved id, so a different one is made.
  EXPECT_NE(KLUserDictOperate::deviceIdentifier(), id);
}

}  // namespace
}  // namespace pavona
