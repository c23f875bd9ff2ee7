#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/LogCapture.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"

namespace pavona::platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  TemporaryHome home_;
};

TEST_F(SettingsStoreTest, AbsentValuesReadAsDefaults) {
  auto store = SettingsStore::standard();
  EXPECT_EQ(store->integerForKey("keyboard_switch"), 0);
  EXPECT_FALSE(store->boolForKey("button_sound"));
  EXPECT_EQ(store->doubleForKey("x"), 0.0);
  EXPECT_FALSE(store->stringForKey("dat_vison"));
  EXPECT_FALSE(store->dateForKey("user_word_update"));
  EXPECT_FALSE(store->arrayForKey("a"));
  EXPECT_FALSE(store->dictionaryForKey("d"));
  EXPECT_TRUE(store->objectForKey("o").isNull());
}

TEST_F(SettingsStoreTest, EveryTypeSurvivesSynchronizeAndReload) {
  auto store = SettingsStore::standard();
  store->setInteger(2, "keyboard_switch");
  store->setBool(true, "button_sound");
  store->setDouble(0.5, "ratio");
  store->setString("", "shared_filename");  // empty differs from absent
  store->setString("0.1.0", "dat_vison");
  store->setDate(1'600'000'000, "user_word_update");
  store->setArray({"a", 1}, "list");
  store->setDictionary({{"k", "v"}}, "dict");
  store->setInteger(9, "gone");
  store->removeObjectForKey("gone");
  ASSERT_TRUE(store->synchronize());

  SettingsStore again(store->filePath());
  EXPECT_EQ(again.integerForKey("keyboard_switch"), 2);
  EXPECT_TRUE(again.boolForKey("button_sound"));
  EXPECT_EQ(again.doubleForKey("ratio"), 0.5);
  EXPECT_EQ(again.stringForKey("shared_filename"), "");
  EXPECT_EQ(again.stringForKey("dat_vison"), "0.1.0");
  EXPECT_EQ(again.dateForKey("user_word_update"), 1'600'000'000.0);
  EXPECT_EQ(again.arrayForKey("list"), (PlistValue::Array{"a", 1}));
  EXPECT_EQ(again.dictionaryForKey("dict"), (PlistValue::Dictionary{{"k", "v"}}));
  EXPECT_TRUE(again.objectForKey("gone").isNull());
  EXPECT_FALSE(FileManager::fileExists(store->filePath().string() + ".tmp"));
}

TEST_F(SettingsStoreTest, SynchronizeMergesWithAnotherWriterAndReloadDropsUnsaved) {
  auto path = FileManager::appGroupContainer() / "shared.plist";
  SettingsStore keyboard(path);
  SettingsStore app(path);
  keyboard.setInteger(1, "shared_tag");
  ASSERT_TRUE(keyboard.synchronize());
  app.setString("emojiword", "shared_filename");
  ASSERT_TRUE(app.synchronize());
  EXPECT_EQ(app.integerForKey("shared_tag"), 1);  // picked up from the file
  ASSERT_TRUE(keyboard.synchronize());
  EXPECT_EQ(keyboard.stringForKey("shared_filename"), "emojiword");

  keyboard.setInteger(5, "shared_tag");
  keyboard.reload();
  EXPECT_EQ(keyboard.integerForKey("shared_tag"), 1);
}

TEST_F(SettingsStoreTest, SharedStoresFollowTheHomeFolderAndAreDistinct) {
  auto standard = SettingsStore::standard();
  auto group = SettingsStore::appGroup();
  EXPECT_NE(standard->filePath(), group->filePath());
  EXPECT_EQ(SettingsStore::standard(), standard);
  group->setInteger(1, "user_experience");
  EXPECT_EQ(standard->integerForKey("user_experience"), 0);
  EXPECT_EQ(group->filePath().string().rfind(FileManager::appGroupContainer().string(), 0), 0u);
  {
    TemporaryHome other;
    EXPECT_EQ(SettingsStore::appGroup()->integerForKey("user_experience"), 0);
  }
  auto replacement = std::make_shared<SettingsStore>(home_.path() / "mine.plist");
  SettingsStore::setStandard(replacement);
  EXPECT_EQ(SettingsStore::standard(), replacement);
}

TEST_F(SettingsStoreTest, UnreadableFileReadsEmptyAndIsKeptAsideEachTime) {
  auto path = home_.path() / "broken.plist";
  // Damaged twice: the second copy goes beside the first, never over it.
  const std::string damage[] = {"<plist><dict><key>x", "not a plist at all"};
  auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  for (int value : {3, 4}) {
    ASSERT_TRUE(FileManager::writeAtomically(path, damage[value - 3]));
    SettingsStore store(path);
    EXPECT_EQ(store.integerForKey("x"), 0);
    store.setInteger(value, "x");
    EXPECT_TRUE(store.synchronize());
  }
  Log::setSink(previous);
  EXPECT_EQ(FileManager::contentsAtPath(path.string() + ".corrupt"), damage[0]);
  EXPECT_EQ(FileManager::contentsAtPath(path.string() + ".corrupt.2"), damage[1]);
  EXPECT_EQ(SettingsStore(path).integerForKey("x"), 4);
}

// However often a damaged file is read, one warning says what became of it. One that cannot
// be kept aside (a thousand copies are there already) stays as it is: never written over,
// the changes kept in memory; and so does one that may not be read.
TEST_F(SettingsStoreTest, ADamagedOrUnreadableFileIsSaidOnceAndNeverWrittenOver) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool keptAside;
    bool asRoot;  // whether the case holds when permissions do not stop reads
  };
  const std::string damage = "not a plist at all";
  for (const Case& c : std::vector<Case>{
           {"damaged", [&](const auto& path) { FileManager::writeAtomically(path, damage); }, true,
            true},
           {"damaged, and no room beside it",
            [&](const auto& path) {
              FileManager::writeAtomically(path, damage);
              FileManager::writeAtomically(path.string() + ".corrupt", "");
              for (int i = 2; i <= 1000; ++i) {
                FileManager::writeAtomically(path.string() + ".corrupt." + std::to_string(i), "");
              }
            },
            false, true},
           {"unreadable",
            [&](const auto& path) {
              FileManager::writeAtomically(path, damage);
              std::filesystem::permissions(path, std::filesystem::perms::none);
            },
            false, false},
       }) {
    SCOPED_TRACE(c.what);
    if (!c.asRoot && ::geteuid() == 0) continue;  // root reads whatever the permissions say
    TemporaryHome home;
    const auto path = home.path() / "Preferences" / "one.plist";
    c.make(path);
    LogCapture log(LogLevel::Warning);
    SettingsStore store(path);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(store.integerForKey("x"), i == 0 ? 0 : 1);
      store.setInteger(1, "x");
      EXPECT_EQ(store.synchronize(), c.keptAside);
    }
    EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    if (c.keptAside) {
      EXPECT_TRUE(log.contains("kept aside as one.plist.corrupt"));
      EXPECT_EQ(FileManager::contentsAtPath(path.string() + ".corrupt"), damage);
      EXPECT_EQ(SettingsStore(path).integerForKey("x"), 1);
    } else {
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
      EXPECT_EQ(FileManager::contentsAtPath(path), damage);
    }
  }
}

TEST_F(SettingsStoreTest, UnsavedValuesAreWrittenWhenTheStoreGoes) {
  auto path = home_.path() / "late.plist";
  { SettingsStore(path).setBool(true, "IsFirstLaunched"); }
  EXPECT_TRUE(SettingsStore(path).boolForKey("IsFirstLaunched"));
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  auto store = SettingsStore::standard();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([store, t] {
      for (int i = 0; i < 50; ++i) {
        store->setInteger(i, "k" + std::to_string(t) + "_" + std::to_string(i));
        if (i % 10 == 0) store->synchronize();
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_TRUE(store->synchronize());
  SettingsStore again(store->filePath());
  EXPECT_EQ(again.dictionaryRepresentation().size(), 200u);
  EXPECT_EQ(again.integerForKey("k3_49"), 49);
}

// Two stores on one file stand for the keyboard's and the app's processes.
class TwoProcessesTest : public SettingsStoreTest {
 protected:
  std::filesystem::path path_ = FileManager::appGroupContainer() / "group.plist";
  SettingsStore keyboard_{path_};
  SettingsStore app_{path_};
};

TEST_F(TwoProcessesTest, EveryReadSeesTheOtherProcesssLastWrite) {
  EXPECT_FALSE(app_.boolForKey("shared_tag"));  // read once before the other writes
  EXPECT_FALSE(app_.stringForKey("shared_filename"));
  keyboard_.setBool(true, "shared_tag");
  keyboard_.setString("EmojiWord.plist", "shared_filename");
  ASSERT_TRUE(keyboard_.synchronize());
  EXPECT_TRUE(app_.boolForKey("shared_tag"));
  EXPECT_EQ(app_.stringForKey("shared_filename"), "EmojiWord.plist");
  EXPECT_EQ(app_.dictionaryRepresentation().size(), 2u);

  keyboard_.removeObjectForKey("shared_filename");
  ASSERT_TRUE(keyboard_.synchronize());
  EXPECT_FALSE(app_.stringForKey("shared_filename"));

  // Writes of the same size in quick succession, each replacing the file: none is missed.
  for (int i = 0; i < 30; ++i) {
    keyboard_.setInteger(i % 10, "getuserphone");
    ASSERT_TRUE(keyboard_.synchronize());
    ASSERT_EQ(app_.integerForKey("getuserphone"), i % 10) << "write " << i;
  }

  // Another writer that removes the file: the values go with it.
  FileManager::removeItem(path_);
  EXPECT_EQ(app_.integerForKey("getuserphone"), 0);
}

TEST_F(TwoProcessesTest, UnsavedChangesStayOverTheFileUntilSavedAndLoseNothing) {
  app_.setInteger(1, "button_sound");  // not saved yet
  keyboard_.setInteger(1, "getuserphone");
  keyboard_.setInteger(2, "button_sound");
  ASSERT_TRUE(keyboard_.synchronize());
  EXPECT_EQ(app_.integerForKey("getuserphone"), 1);  // the file's
  EXPECT_EQ(app_.integerForKey("button_sound"), 1);  // ours, still unsaved
  ASSERT_TRUE(app_.synchronize());
  EXPECT_EQ(keyboard_.integerForKey("button_sound"), 1);
  EXPECT_EQ(keyboard_.integerForKey("getuserphone"), 1);
}

TEST_F(TwoProcessesTest, UpdateChangesFromTheFilesCurrentValue) {
  app_.setInteger(0, "getuserphone");
  ASSERT_TRUE(app_.synchronize());
  keyboard_.setInteger(1, "getuserphone");  // the keyboard imported the contacts
  ASSERT_TRUE(keyboard_.synchronize());
  auto resetUnlessImported = [](const PlistValue& v) {
    return v.asInteger() == 1 ? v : PlistValue(0);
  };
  ASSERT_TRUE(app_.update("getuserphone", resetUnlessImported));
  EXPECT_EQ(keyboard_.integerForKey("getuserphone"), 1);
  keyboard_.setInteger(2, "getuserphone");
  ASSERT_TRUE(keyboard_.synchronize());
  ASSERT_TRUE(app_.update("getuserphone", resetUnlessImported));
  EXPECT_EQ(keyboard_.integerForKey("getuserphone"), 0);
  ASSERT_TRUE(app_.update("getuserphone", [](const PlistValue&) { return PlistValue(); }));
  EXPECT_TRUE(keyboard_.objectForKey("getuserphone").isNull());
}

TEST_F(TwoProcessesTest, WritersTakeTurnsAndLoseNothing) {
  // Each "process" saves after every change; a read-merge-write that interleaved with the
  // other's would drop the other's keys.
  auto writer = [](SettingsStore& store, const std::string& prefix) {
    for (int i = 0; i < 40; ++i) {
      store.setInteger(i, prefix + std::to_string(i));
      store.synchronize();
    }
  };
  std::thread a(writer, std::ref(keyboard_), "k");
  std::thread b(writer, std::ref(app_), "a");
  a.join();
  b.join();
  EXPECT_EQ(SettingsStore(path_).dictionaryRepresentation().size(), 80u);
}

TEST_F(TwoProcessesTest, AFileTheOtherDamagedReadsEmptyAndIsKeptAsideOnTheNextWrite) {
  keyboard_.setInteger(1, "user_experience");
  ASSERT_TRUE(keyboard_.synchronize());
  EXPECT_EQ(app_.integerForKey("user_experience"), 1);
  auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  ASSERT_TRUE(FileManager::writeAtomically(path_, "<plist><dict><key>x"));
  EXPECT_EQ(app_.integerForKey("user_experience"), 0);
  app_.setInteger(1, "button_sound");
  EXPECT_TRUE(app_.synchronize());
  Log::setSink(previous);
  EXPECT_EQ(FileManager::contentsAtPath(path_.string() + ".corrupt"), "<plist><dict><key>x");
  EXPECT_EQ(keyboard_.integerForKey("button_sound"), 1);
}

// Another program stopped (or hung) while it writes the settings: it holds the folder's lock
// and its temporary. A write waits for it a bounded time, says so once and writes nothing
// (its holder may rename what it merged at any moment): the changes stay in memory, later
// writes do not wait again, and once the locks are free they take them and write everything.
// The locks are another descriptor's, as another process's would be.
TEST_F(SettingsStoreTest, ALockHeldByAStoppedProgramHoldsNoWriteAndLosesNothing) {
  auto store = SettingsStore::standard();
  store->setInteger(1, "first");
  ASSERT_TRUE(store->synchronize());
  const int held = ::open(store->filePath().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string temporary = store->filePath().string() + ".tmp";
  const int heldTemporary = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(heldTemporary, 0);
  ASSERT_EQ(::flock(heldTemporary, LOCK_EX), 0);
  {
    LogCapture log(LogLevel::Warning);
    for (int i = 0; i < 3; ++i) {
      store->setInteger(i, "while held");
      EXPECT_FALSE(store->synchronize());
      EXPECT_EQ(store->integerForKey("while held"), i);
    }
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("another program holds the lock of"));
  }
  EXPECT_TRUE(SettingsStore(store->filePath()).objectForKey("while held").isNull());
  // The stopped program comes back and renames what it had merged: its own change lands.
  ::close(heldTemporary);
  ASSERT_TRUE(FileManager::writeAtomically(
      store->filePath(), PropertyList::serialize(PlistValue(PlistValue::Dictionary{
                             {"first", PlistValue(1LL)}, {"stopped", PlistValue(5LL)}}))));
  ::close(held);
  LogCapture log(LogLevel::Warning);
  store->setInteger(4, "after");
  EXPECT_TRUE(store->synchronize());
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
  SettingsStore again(store->filePath());
  EXPECT_EQ(again.integerForKey("while held"), 2);
  EXPECT_EQ(again.integerForKey("after"), 4);
  EXPECT_EQ(again.integerForKey("stopped"), 5);
  // The stopped writer's leftover is cleared by the next write; nothing else stays beside.
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(store->filePath().parent_path())) {
    beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{store->filePath().filename().string()});
}

// A store that goes while another program holds the lock keeps what it did not save in a
// journal beside the file (one line), and the next save of any store takes it in (under its
// own changes) and removes it.
TEST_F(TwoProcessesTest, ChangesAStoreCouldNotSaveAtItsEndReachTheNextSave) {
  keyboard_.setBool(false, "key_sound");
  keyboard_.setInteger(7, "gone");
  ASSERT_TRUE(keyboard_.synchronize());
  const int held = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    LogCapture log(LogLevel::Warning);
    auto leaving = std::make_unique<SettingsStore>(path_);
    leaving->setBool(true, "key_sound");
    leaving->removeObjectForKey("gone");
    leaving->setInteger(1, "theirs");
    leaving.reset();
    // The held lock: where the changes are kept is news only with --verbose.
    EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
  }
  ::close(held);
  app_.setInteger(2, "theirs");
  ASSERT_TRUE(app_.synchronize());
  SettingsStore again(path_);
  EXPECT_TRUE(again.boolForKey("key_sound"));
  EXPECT_TRUE(again.objectForKey("gone").isNull());
  EXPECT_EQ(again.integerForKey("theirs"), 2);
  EXPECT_EQ(FileManager::contentsOfDirectory(path_.parent_path()),
            std::vector<std::string>{path_.filename().string()});
}

// A journal that does not hold changes is set aside with one line and never taken in; the
// whole ones beside it are.
TEST_F(SettingsStoreTest, ADamagedJournalIsSetAsideAndTheOthersAreTakenIn) {
  const std::filesystem::path path = SettingsStore::standard()->filePath();
  const std::filesystem::path folder = path.parent_path();
  const std::string prefix = "." + path.filename().string() + ".pending.";
  ASSERT_TRUE(FileManager::writeAtomically(folder / (prefix + "4000001.1"), "not a list"));
  ASSERT_TRUE(PropertyList::writeFile(folder / (prefix + "4000002.1"), PlistValue::Array{}));
  ASSERT_TRUE(PropertyList::writeFile(
      folder / (prefix + "4000003.1"),
      PlistValue::Dictionary{{"set", PlistValue::Dictionary{{"skin", std::string("blue")}}}}));
  LogCapture log(LogLevel::Warning);
  SettingsStore store(path);
  store.setBool(true, "key_sound");
  ASSERT_TRUE(store.synchronize());
  EXPECT_EQ(log.lines().size(), 2u);
  SettingsStore again(path);
  EXPECT_EQ(again.stringForKey("skin"), "blue");
  EXPECT_TRUE(again.boolForKey("key_sound"));
  EXPECT_EQ(FileManager::contentsOfDirectory(folder),
            (std::vector<std::string>{prefix + "4000001.1.corrupt", prefix + "4000002.1.corrupt",
                                      path.filename().string()}));
}

// A program stopped at each step of its save of the settings (after its read, after its
// merge, before its rename), for the keyboard's file and the app group's, while this one and a
// third write: this one waits once, writes nothing the stopped one could rename over and keeps
// its change; the third, ending meanwhile, keeps its own in a journal; the stopped one, let go,
// renames its merge; this one's next save holds all three programs' settings. Processes, not
// threads: the lock is between programs.
TEST_F(SettingsStoreTest, AProgramStoppedInItsSaveLetGoLosesNoSetting) {
  for (const bool group : {false, true}) {
    for (const char* step : {"read", "merged", "written"}) {
      SCOPED_TRACE(std::string(group ? "app group, " : "keyboard, ") + step);
      const std::filesystem::path path =
          group ? SettingsStore::appGroup()->filePath() : SettingsStore::standard()->filePath();
      FileManager::removeItem(path);
      SettingsStore ours(path);
      ours.setBool(false, "key_sound");
      ASSERT_TRUE(ours.synchronize());
      const pid_t stopped = ::fork();
      ASSERT_GE(stopped, 0);
      if (stopped == 0) {
        SettingsStore theirs(path);
        theirs.setInteger(3, "skin");
        SaveSteps::setHook([step](std::string_view, std::string_view at) {
          if (at == step) ::raise(SIGSTOP);
        });
        ::_exit(theirs.synchronize() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);
      ASSERT_TRUE(WIFSTOPPED(status));
      ours.setBool(true, "key_sound");
      EXPECT_FALSE(ours.synchronize());
      EXPECT_TRUE(ours.boolForKey("key_sound"));
      const pid_t third = ::fork();
      ASSERT_GE(third, 0);
      if (third == 0) {
        {
          SettingsStore leaving(path);
          leaving.setInteger(9, "candidate_count");
        }
        ::_exit(0);
      }
      ASSERT_EQ(::waitpid(third, &status, 0), third);
      ::kill(stopped, SIGCONT);
      ASSERT_EQ(::waitpid(stopped, &status, 0), stopped);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(ours.synchronize());
      SettingsStore after(path);
      EXPECT_TRUE(after.boolForKey("key_sound"));
      EXPECT_EQ(after.integerForKey("skin"), 3);
      EXPECT_EQ(after.integerForKey("candidate_count"), 9);
      EXPECT_EQ(FileManager::contentsOfDirectory(path.parent_path()),
                std::vector<std::string>{path.filename().string()});
    }
  }
}

TEST_F(SettingsStoreTest, AValueHoldingANulByteIsRefusedAndBlocksNoOtherWrite) {
  using std::string_literals::operator""s;
  auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  auto store = SettingsStore::standard();
  store->setString("kept", "name");
  store->setString("a\0b"s, "name");
  store->setArray({"x", "a\0b"s}, "list");
  store->setInteger(1, "a\0b"s);
  store->setInteger(3, "other");
  EXPECT_TRUE(store->synchronize());
  Log::setSink(previous);
  SettingsStore again(store->filePath());
  EXPECT_EQ(again.stringForKey("name"), "kept");
  EXPECT_FALSE(again.arrayForKey("list"));
  EXPECT_EQ(again.integerForKey("other"), 3);
  EXPECT_EQ(again.dictionaryRepresentation().size(), 2u);
}

}  // namespace
}  // namespace pavona::platform
