// Every call that changes a store, made while another program holds the store, at every
// point where that program can stop: each change ends in the store once, in the order made,
// in this program or, when it ends first, in the next one to open the store.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/HomeLock.h"
#include "platform/LogCapture.h"
#include "platform/TemporaryHome.h"
#include "tests/keyboard/data/DamagedPage.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/StoppedStoreHolder.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using testing_support::eventually;

// The store-changing calls, each with a script that shows its order against the others.
enum class Call { kLearn, kRemove, kRemoveContacts, kCountChinese, kCountEnglish, kPairs };
// Where the holder stops: inside a read, after a write of its own (its reserved lock), or
// at its commit (the exclusive lock).
enum class Point { kReading, kWriting, kCommitting };

struct StopCase {
  Call call;
  Point point;
  bool openedBefore;  // this program's connection opened before the hold
  bool killed;        // the holder is killed rather than let go
  bool acrossEnd;     // the program making the changes ends while the store is still held
};

bool wordStore(Call call) {
  return call == Call::kLearn || call == Call::kRemove || call == Call::kRemoveContacts;
}

std::string nameOf(const StopCase& c) {
  static const char* kCalls[] = {"Learn",        "Remove",       "RemoveContacts",
                                 "CountChinese", "CountEnglish", "RecalculatePairs"};
  static const char* kPoints[] = {"Reading", "Writing", "Committing"};
  return std::string(kCalls[static_cast<int>(c.call)]) + kPoints[static_cast<int>(c.point)] +
         (c.openedBefore ? "AfterTheOpen" : "AtTheOpen") + (c.killed ? "Killed" : "LetGo") +
         (c.acrossEnd ? "AcrossAnEnd" : "InProcess");
}

void PrintTo(const StopCase& c, std::ostream* out) { *out << nameOf(c); }

std::vector<StopCase> everyCase() {
  std::vector<StopCase> cases;
  for (Call call : {Call::kLearn, Call::kRemove, Call::kRemoveContacts, Call::kCountChinese,
                    Call::kCountEnglish, Call::kPairs})
    for (Point point : {Point::kReading, Point::kWriting, Point::kCommitting})
      for (bool openedBefore : {false, true})
        for (bool killed : {false, true})
          for (bool acrossEnd : {false, true})
            cases.push_back({call, point, openedBefore, killed, acrossEnd});
  return cases;
}

class HeldStoreSweepTest : public testing::TestWithParam<StopCase> {
 protected:
  fs::path storePath() const {
    return KLStoreDatabase::pathFor(wordStore(GetParam().call) ? "user_word.sqlite"
                                                               : "user_symbol.sqlite");
  }

  // The shipped seed in place, with the rows the script starts from, written as another
  // program would: this one has not opened the store yet.
  void seed() {
    const Call call = GetParam().call;
    const auto resource = platform::Bundle::main()->pathForResource(
        wordStore(call) ? "user_word" : "user_symbol", "sqlite");
    ASSERT_TRUE(resource);
    fs::create_directories(storePath().parent_path());
    fs::copy_file(*resource, storePath());
    SQLite::Database db(storePath().string(), SQLite::OPEN_READWRITE);
    if (wordStore(call)) {
      db.exec(
          "insert into word (hanzi, count, pingyin, position, boardtype, time, pingyinshow, "
          "datatype) values ('旧词', 3, 'jiu''ci', -1, 0, 1, '', 0), "
          "('张三', 1, 'zhangsan', -1, 0, 1, '', 1), "
          "('张三:123', 1, 'zhangsan', -1, 0, 1, '', 2)");
      return;
    }
    SQLite::Statement pair(db, "select name, feq from chinesesymbol where pair = 1");
    while (pair.executeStep()) pairs_.emplace_back(pair.getColumn(0).getString(), 0);
    ASSERT_EQ(pairs_.size(), 2u);
    // The members of group 1 apart, so that a recalculation shows.
    db.exec("update chinesesymbol set feq = 5 where name = '" + pairs_[0].first + "'");
    db.exec("update chinesesymbol set feq = 2 where name = '" + pairs_[1].first + "'");
    star_ = feq("chinesesymbol", "★");
  }

  // What the script finds before the hold, so that the keyboard's connection is open.
  static void open(Call call) {
    if (wordStore(call)) {
      KLUserDictOperate::getWordArrayByPingyin("jiu'ci", 0);
    } else {
      KLUserSymbolOperate::getPairSymbolBySymbol("，");
    }
  }

  // The calls of the script, while the store is held; false when one was refused.
  bool change(Call call) const {
    auto word = [](std::string hanzi, KLWordDataType type = KLWordDataType::kTyped) {
      KLUserWordRow row;
      row.hanzi = std::move(hanzi);
      row.pingyin = "x";
      row.time = 100;
      row.datatype = type;
      return row;
    };
    bool ok = true;
    switch (call) {
      case Call::kLearn:
        for (const char* hanzi : {"点化", "很好", "点化", "旧词"})
          ok = KLUserDictOperate::insertDataToWordList(word(hanzi), 0) && ok;
        break;
      case Call::kRemove:
        // Learned, then removed: removed. Removed, then learned again: a new row.
        ok = KLUserDictOperate::insertDataToWordList(word("新词"), 0) && ok;
        ok = KLUserDictOperate::removeDataFromWordList("新词") && ok;
        ok = KLUserDictOperate::removeDataFromWordList("旧词") && ok;
        ok = KLUserDictOperate::insertDataToWordList(word("旧词"), 0) && ok;
        break;
      case Call::kRemoveContacts:
        ok = KLUserDictOperate::insertDataToWordList(word("李四", KLWordDataType::kContactName),
                                                     0) &&
             ok;
        ok = KLUserDictOperate::removeAdressList() && ok;
        ok = KLUserDictOperate::insertDataToWordList(word("王五", KLWordDataType::kContactName),
                                                     0) &&
             ok;
        break;
      case Call::kCountChinese:
        for (int i = 0; i < 3; ++i)
          ok = KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1) && ok;
        break;
      case Call::kCountEnglish:
        // A new row with its first count, then raised.
        ok = KLUserSymbolOperate::insertEnglishSymbolWithFeq("§§", 7) && ok;
        ok = KLUserSymbolOperate::insertEnglishSymbolWithFeq("§§", 7) && ok;
        break;
      case Call::kPairs:
        // The lower member raised past the other, then the group given its highest count.
        for (int i = 0; i < 4; ++i)
          ok = KLUserSymbolOperate::insertChineseSymbolWithFeq(pairs_[1].first, 1) && ok;
        KLUserSymbolOperate::reCacChineseFeqWithPair();
        break;
    }
    return ok;
  }

  // Whether the store holds what the script made, and the holder's own row as it should.
  bool stored() const {
    const StopCase& c = GetParam();
    const bool holders = c.point != Point::kReading && !c.killed;
    if (wordStore(c.call)) {
      const int other = count("别人");
      if (other != (holders ? 1 : -1)) return false;
      switch (c.call) {
        case Call::kLearn:
          return count("点化") == 2 && count("很好") == 1 && count("旧词") == 4;
        case Call::kRemove:
          return count("新词") == -1 && count("旧词") == 1;
        default:
          return count("张三") == -1 && count("张三:123") == -1 && count("李四") == -1 &&
                 count("王五") == 1;
      }
    }
    if (feq("englishsymbol", "别人") != (holders ? 1 : -1)) return false;
    switch (c.call) {
      case Call::kCountChinese:
        return feq("chinesesymbol", "★") == (star_ < 0 ? 3 : star_ + 3);
      case Call::kCountEnglish:
        return feq("englishsymbol", "§§") == 8;
      default:
        return feq("chinesesymbol", pairs_[1].first) == 6 &&
               feq("chinesesymbol", pairs_[0].first) == 6;
    }
  }

  // What the store holds of the script's rows, for a failure's message.
  std::string holds() const {
    std::string out;
    if (wordStore(GetParam().call)) {
      for (const char* hanzi : {"别人", "点化", "很好", "旧词", "新词", "张三", "李四", "王五"})
        out += std::string(hanzi) + "=" + std::to_string(count(hanzi)) + " ";
      return out;
    }
    out += "别人=" + std::to_string(feq("englishsymbol", "别人")) +
           " §§=" + std::to_string(feq("englishsymbol", "§§")) +
           " ★=" + std::to_string(feq("chinesesymbol", "★"));
    for (const auto& [name, unused] : pairs_)
      out += " " + name + "=" + std::to_string(feq("chinesesymbol", name));
    return out;
  }

  // The word's count on board 0, -1 when it has no row.
  int count(const std::string& hanzi) const {
    SQLite::Database db(storePath().string());
    db.setBusyTimeout(10000);
    SQLite::Statement q(db, "select count from word where hanzi = ? and boardtype = 0");
    q.bind(1, hanzi);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
  }

  int feq(const std::string& table, const std::string& name) const {
    SQLite::Database db(storePath().string());
    db.setBusyTimeout(10000);
    SQLite::Statement q(db, "select feq from " + table + " where name = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getInt() : -1;
  }

  // The holder: a program of its own, stopped at the case's point of its transaction. Let
  // go, it waits its turn as any writer does.
  std::unique_ptr<testing_support::StoppedStoreHolder> stoppedHolder() const {
    const StopCase& c = GetParam();
    const bool words = wordStore(c.call);
    return std::make_unique<testing_support::StoppedStoreHolder>(
        storePath().string(),
        c.point == Point::kReading   ? "begin"
        : c.point == Point::kWriting ? "begin immediate"
                                     : "begin exclusive",
        c.point == Point::kReading
            ? (words ? "select count(*) from word" : "select count(*) from chinesesymbol")
            : (words ? "insert into word (hanzi, count, pingyin, position, boardtype, time) "
                       "values ('别人', 1, 'x', -1, 0, 1)"
                     : "insert into englishsymbol (name, feq) values ('别人', 1)"));
  }

  // The journals of programs that kept changes, beside the store.
  std::vector<std::string> journals() const {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(storePath().parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".pending.") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  platform::TemporaryHome home_;
  std::vector<std::pair<std::string, int>> pairs_;  // the two members of pair group 1
  int star_ = -1;                                   // the count of ★ in the seed
};

INSTANTIATE_TEST_SUITE_P(EveryCallAndPoint, HeldStoreSweepTest, testing::ValuesIn(everyCase()),
                         [](const auto& info) { return nameOf(info.param); });

// How long the calls of a script may take all together while the store is held: far less
// than the one wait, which is the watcher's.
constexpr auto kNoWait = std::chrono::milliseconds(KLSQLiteDatabase::kBusyTimeoutMs / 2);

TEST_P(HeldStoreSweepTest, EveryChangeEndsInTheStoreOnceInOrder) {
  const StopCase& c = GetParam();
  seed();
  if (c.acrossEnd) {
    // The program that makes the changes: a process of its own that ends, in order, while
    // the store is still held. Its status says what it found.
    int opened[2], go[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      char byte = 0;
      if (c.openedBefore) open(c.call);
      if (::write(opened[1], "o", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(4);
      const auto begun = std::chrono::steady_clock::now();
      const bool ok = change(c.call);
      const bool quick = std::chrono::steady_clock::now() - begun < kNoWait;
      platform::HomeLock::ending();
      platform::DispatchQueue::closeAll();
      ::_exit(!ok ? 2 : !quick ? 3 : 0);
    }
    char byte = 0;
    ASSERT_EQ(::read(opened[0], &byte, 1), 1);
    const auto holder = stoppedHolder();
    ASSERT_TRUE(holder->stopped());
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // What it kept is in its journal.
    EXPECT_EQ(journals().size(), 1u);
    EXPECT_EQ(holder->end(c.killed ? SIGKILL : SIGCONT), c.killed ? SIGKILL : 0);
    // This program is the next to open the store.
    platform::LogCapture log(platform::LogLevel::Info);
    open(c.call);
    EXPECT_TRUE(eventually([&] { return stored(); })) << holds();
    EXPECT_TRUE(eventually([&] { return journals().empty(); }))
        << testing::PrintToString(journals());
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    for (int fd : {opened[0], opened[1], go[0], go[1]}) ::close(fd);
    return;
  }
  if (c.openedBefore) open(c.call);
  const auto holder = stoppedHolder();
  ASSERT_TRUE(holder->stopped());
  platform::LogCapture log(platform::LogLevel::Info);
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_TRUE(change(c.call));
  EXPECT_LT(std::chrono::steady_clock::now() - begun, kNoWait);
  EXPECT_TRUE(eventually([&] { return journals().size() == 1; }));
  EXPECT_EQ(holder->end(c.killed ? SIGKILL : SIGCONT), c.killed ? SIGKILL : 0);
  EXPECT_TRUE(eventually([&] { return stored(); }))
      << holds() << testing::PrintToString(log.lines());
  EXPECT_TRUE(eventually([&] { return journals().empty(); })) << testing::PrintToString(journals());
  // One line at most, that another program held the store: said only past the one wait.
  EXPECT_LE(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  for (const std::string& line : log.lines()) {
    EXPECT_NE(line.find("another program holds"), std::string::npos) << line;
  }
}

// A damaged store while another program reads or writes it, or runs an install (or was
// stopped in one): the keyboard does not wait for it to set the store aside. What it learns is
// kept, the watcher waits the one wait, and once the other lets go the store is set aside
// with the rows that still read, and what was learned meanwhile is in the fresh one.
enum class Holds { kReading, kWriting, kInstall };

struct DamagedCase {
  bool words;  // the word store, or the symbol store
  Holds holds;
};

std::string nameOf(const DamagedCase& c) {
  static const char* kHolds[] = {"Reading", "Writing", "Installing"};
  return std::string(c.words ? "WordStore" : "SymbolStore") + kHolds[static_cast<int>(c.holds)];
}

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << nameOf(c); }

class DamagedHeldStoreTest : public testing::TestWithParam<DamagedCase> {
 protected:
  fs::path storePath() const {
    return KLStoreDatabase::pathFor(GetParam().words ? "user_word.sqlite" : "user_symbol.sqlite");
  }

  platform::TemporaryHome home_;
};

INSTANTIATE_TEST_SUITE_P(
    EveryHolder, DamagedHeldStoreTest,
    testing::Values(DamagedCase{true, Holds::kReading}, DamagedCase{true, Holds::kWriting},
                    DamagedCase{true, Holds::kInstall}, DamagedCase{false, Holds::kReading},
                    DamagedCase{false, Holds::kWriting}, DamagedCase{false, Holds::kInstall}),
    [](const auto& info) { return nameOf(info.param); });

TEST_P(DamagedHeldStoreTest, IsSetAsideOnceFreeWithoutAWait) {
  const DamagedCase& c = GetParam();
  const auto resource =
      platform::Bundle::main()->pathForResource(c.words ? "user_word" : "user_symbol", "sqlite");
  ASSERT_TRUE(resource);
  const fs::path folder = storePath().parent_path();
  fs::create_directories(folder);
  fs::copy_file(*resource, storePath());
  {
    SQLite::Database db(storePath().string(), SQLite::OPEN_READWRITE);
    db.exec(c.words ? "insert into word (hanzi, count, pingyin, position, boardtype, time) "
                      "values ('旧词', 3, 'x', -1, 0, 1)"
                    : "insert into chinesesymbol (name, feq) values ('旧', 3)");
  }
  // The words' table, or the English symbols': the rest still reads.
  ASSERT_TRUE(test::damageStorePage(storePath(), c.words ? 1 : 2));

  const std::string path = storePath().string();
  // An install's lock is the documents folder's own: held by a program stopped in one.
  std::unique_ptr<testing_support::StoppedStoreHolder> holder;
  pid_t installer = -1;
  if (c.holds == Holds::kInstall) {
    installer = ::fork();
    if (installer == 0) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    ASSERT_GT(installer, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(installer, &status, WUNTRACED), installer);
    ASSERT_TRUE(WIFSTOPPED(status));
  } else {
    holder = std::make_unique<testing_support::StoppedStoreHolder>(
        path, c.holds == Holds::kReading ? "begin" : "begin immediate",
        "select count(*) from sqlite_master");
    ASSERT_TRUE(holder->stopped());
  }

  platform::LogCapture log(platform::LogLevel::Info);
  const auto begun = std::chrono::steady_clock::now();
  if (c.words) {
    KLUserWordRow row;
    row.hanzi = "新词";
    row.pingyin = "x";
    EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(row, 0));
    KLUserDictOperate::getWordArrayByPingyin("x", 0);
    EXPECT_TRUE(KLUserDictOperate::insertDataToWordList(row, 0));
  } else {
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
    KLUserSymbolOperate::getChineseSymbolArray();
    EXPECT_TRUE(KLUserSymbolOperate::insertChineseSymbolWithFeq("★", 1));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begun, kNoWait);

  if (holder) {
    EXPECT_EQ(holder->end(SIGCONT), 0);
  } else {
    ::kill(installer, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(installer, &status, 0), installer);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // -1 also while the store is between the one set aside and the fresh one.
  auto value = [&](const std::string& name) {
    try {
      SQLite::Database db(path);
      db.setBusyTimeout(10000);
      SQLite::Statement q(db, c.words ? "select count from word where hanzi = ?"
                                      : "select feq from chinesesymbol where name = ?");
      q.bind(1, name);
      return q.executeStep() ? q.getColumn(0).getInt() : -1;
    } catch (const std::exception&) {
      return -1;
    }
  };
  // The rows that still read are kept (through an index, a word's count is not among them).
  EXPECT_TRUE(eventually([&] {
    return fs::exists(path + ".corrupt") && value(c.words ? "新词" : "★") == 2 &&
           value(c.words ? "旧词" : "旧") == (c.words ? 0 : 3);
  })) << value(c.words ? "新词" : "★")
      << " " << value(c.words ? "旧词" : "旧") << " " << testing::PrintToString(log.lines());
  // The one line of the store set aside, and of the hold at most one, if it lasted the wait.
  std::size_t aside = 0, held = 0;
  for (const std::string& line : log.lines()) {
    aside += line.find("kept aside") != std::string::npos;
    held += line.find("another program holds") != std::string::npos;
  }
  EXPECT_LE(held, 1u) << testing::PrintToString(log.lines());
  EXPECT_EQ(aside, 1u) << testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace pavona
