#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/data/KLStoreJournal.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/TemporaryHome.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using Record = KLStoreJournal::Record;
using platform::FileManager;
using platform::TemporaryHome;

// The id of a program that has ended (its child, reaped).
pid_t endedProgram() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void plant(const fs::path& folder, const std::string& name, const std::string& text) {
  ASSERT_TRUE(FileManager::writeAtomically(folder / name, text));
}

std::vector<std::string> names(const fs::path& folder) {
  return FileManager::contentsOfDirectory(folder);
}

TEST(KLStoreJournalTest, RecordsComeBackAsWritten) {
  const std::vector<std::vector<Record>> cases = {
      {},
      {{"word", "0", "你好", "1"}},
      {{""}, {"", ""}, {"a\tb", "c\nd", "e\\f", "\\t", "g\rh"}},
      {{"use", "zh", "，", "1"}, {"use", "en", "\\", "12"}},
  };
  for (const auto& records : cases) {
    SCOPED_TRACE(KLStoreJournal::encode(records));
    std::vector<Record> read;
    ASSERT_TRUE(KLStoreJournal::decode(KLStoreJournal::encode(records), read));
    EXPECT_EQ(read, records);
  }
}

// A journal cut short, with a count that does not match or a broken escape is not taken in at
// all: a record half there is never read as a whole one.
TEST(KLStoreJournalTest, AnythingButAWholeJournalIsRefused) {
  const std::string whole = KLStoreJournal::encode({{"word", "a"}, {"word", "b"}});
  const std::vector<std::string> damaged = {
      "",
      whole.substr(0, whole.size() - 1),
      whole.substr(0, whole.find("end")),
      whole.substr(0, whole.find("\tb")),
      "pavona kept records 2\nword\tx\nend 1\n",
      "pavona kept records 1\nword\tx\nend 2\n",
      "pavona kept records 1\nword\tx\nend -1\n",
      "pavona kept records 1\nword\tx\\q\nend 1\n",
      "pavona kept records 1\nword\tx\\\nend 1\n",
      "pavona kept records 1\nx\nend 1x\n",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    std::vector<Record> read = {{"kept"}};
    EXPECT_FALSE(KLStoreJournal::decode(text, read));
    EXPECT_EQ(read, std::vector<Record>{{"kept"}});
  }
}

// Only journals of programs that have ended are taken in, each once; a damaged one is set
// aside under a name never read again, with one line; a running program's is left to it.
TEST(KLStoreJournalTest, TakesInWhatEndedProgramsKeptOnce) {
  TemporaryHome home;
  const fs::path folder = home.path() / "store";
  ASSERT_TRUE(FileManager::createDirectory(folder));
  const pid_t ended = endedProgram();
  const pid_t damaged = endedProgram();
  const std::vector<Record> kept = {{"word", "一"}, {"word", "二"}};
  plant(folder, ".user_word.pending." + std::to_string(ended), KLStoreJournal::encode(kept));
  plant(folder, ".user_word.pending." + std::to_string(damaged), "pavona kept records 1\nwo");
  plant(folder, ".user_word.pending." + std::to_string(::getppid()),
        KLStoreJournal::encode({{"word", "running"}}));
  plant(folder, ".user_symbol.pending." + std::to_string(ended),
        KLStoreJournal::encode({{"use", "other store"}}));
  plant(folder, ".user_word.pending." + std::to_string(ended) + ".tmp", "half written");

  platform::LogCapture log(platform::LogLevel::Info);
  KLStoreJournal journal(folder, "user_word");
  EXPECT_EQ(journal.takeIn(), kept);
  ASSERT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains("is damaged"));
  // Its own journal first, then the claimed one goes: a stop in between loses nothing.
  ASSERT_TRUE(journal.write(kept));
  journal.dropTaken();
  const std::vector<std::string> left = names(folder);
  const std::vector<std::string> expected = {
      ".user_symbol.pending." + std::to_string(ended),
      ".user_word.pending." + std::to_string(ended) + ".tmp",
      ".user_word.pending." + std::to_string(::getppid()),
      ".user_word.pending." + std::to_string(::getpid()),
      ".user_word.pending.damaged." + std::to_string(damaged),
  };
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            std::set<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(journal.takeIn(), std::vector<Record>{});
  EXPECT_EQ(log.lines().size(), 1u);
  // Nothing kept: no journal of its own.
  ASSERT_TRUE(journal.write({}));
  EXPECT_FALSE(FileManager::fileExists(journal.ownPath()));
}

// Two programs starting at once on one home: every journal left is taken in by one of them.
TEST(KLStoreJournalTest, TwoProgramsTakeEachJournalInOnce) {
  TemporaryHome home;
  const fs::path folder = home.path() / "store";
  ASSERT_TRUE(FileManager::createDirectory(folder));
  constexpr int kJournals = 20;
  for (int i = 0; i < kJournals; ++i) {
    plant(folder, ".user_word.pending." + std::to_string(endedProgram()),
          KLStoreJournal::encode({{"word", std::to_string(i)}, {"word", "again"}}));
  }
  int pipes[2][2];
  pid_t takers[2];
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(::pipe(pipes[t]), 0);
    takers[t] = ::fork();
    if (takers[t] == 0) {
      KLStoreJournal journal(folder, "user_word");
      const int taken = static_cast<int>(journal.takeIn().size());
      journal.write({});
      journal.dropTaken();
      const ssize_t written = ::write(pipes[t][1], &taken, sizeof taken);
      ::_exit(written == sizeof taken ? 0 : 1);
    }
    ::close(pipes[t][1]);
  }
  int total = 0;
  for (int t = 0; t < 2; ++t) {
    int taken = 0;
    EXPECT_EQ(::read(pipes[t][0], &taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    ::close(pipes[t][0]);
    int status = 0;
    ::waitpid(takers[t], &status, 0);
    EXPECT_EQ(status, 0);
    total += taken;
  }
  EXPECT_EQ(total, 2 * kJournals);
  EXPECT_EQ(names(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace pavona
