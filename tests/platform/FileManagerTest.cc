#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/LogCapture.h"
#include "platform/TemporaryHome.h"
#include "tests/tools/WriteLimit.h"

namespace pavona::platform {
namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  FileManagerTest()
      : previous_(Log::setSink([](LogLevel, std::string_view, std::string_view) {})) {}
  ~FileManagerTest() override { Log::setSink(previous_); }
  Log::Sink previous_;
  TemporaryHome home_;
};

TEST_F(FileManagerTest, StandardFoldersLiveUnderTheHomeFolder) {
  EXPECT_EQ(FileManager::homeDirectory(), home_.path());
  for (const auto& dir : {FileManager::documentsDirectory(), FileManager::cachesDirectory(),
                          FileManager::appGroupContainer(), FileManager::libraryDirectory()}) {
    SCOPED_TRACE(dir.string());
    EXPECT_TRUE(FileManager::isDirectory(dir));
    EXPECT_EQ(dir.string().rfind(home_.path().string(), 0), 0u);
  }
  EXPECT_NE(FileManager::documentsDirectory(), FileManager::appGroupContainer());
}

TEST_F(FileManagerTest, WriteCopyListRemove) {
  auto docs = FileManager::documentsDirectory();
  ASSERT_TRUE(FileManager::writeAtomically(docs / "a" / "one.txt", "first"));
  ASSERT_TRUE(FileManager::writeAtomically(docs / "a" / "one.txt", "second"));
  EXPECT_EQ(FileManager::contentsAtPath(docs / "a" / "one.txt"), "second");
  EXPECT_EQ(FileManager::fileSize(docs / "a" / "one.txt"), 6u);
  EXPECT_EQ(FileManager::contentsOfDirectory(docs / "a"), std::vector<std::string>{"one.txt"});

  // Copy refuses to overwrite, as the system does; folders copy whole.
  ASSERT_TRUE(FileManager::writeAtomically(docs / "b.txt", "b"));
  EXPECT_FALSE(FileManager::copyItem(docs / "b.txt", docs / "a" / "one.txt"));
  EXPECT_EQ(FileManager::contentsAtPath(docs / "a" / "one.txt"), "second");
  EXPECT_TRUE(FileManager::copyItem(docs / "a", docs / "c"));
  EXPECT_EQ(FileManager::contentsAtPath(docs / "c" / "one.txt"), "second");
  EXPECT_FALSE(FileManager::copyItem(docs / "missing", docs / "d"));

  EXPECT_EQ(FileManager::contentsOfDirectory(docs), (std::vector<std::string>{"a", "b.txt", "c"}));
  EXPECT_TRUE(FileManager::moveItem(docs / "b.txt", docs / "e.txt"));
  EXPECT_TRUE(FileManager::removeItem(docs / "c"));
  EXPECT_FALSE(FileManager::removeItem(docs / "c"));
  EXPECT_EQ(FileManager::contentsOfDirectory(docs), (std::vector<std::string>{"a", "e.txt"}));
}

TEST_F(FileManagerTest, FilesReadWholeWhateverTheirSize) {
  // Around the size of the small buffer the end is looked for with, and a megabyte.
  const auto path = home_.path() / "sized.bin";
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 1u << 20, (1u << 20) + 3}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    ASSERT_TRUE(FileManager::writeAtomically(path, bytes));
    const auto read = FileManager::contentsAtPath(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), size);
    EXPECT_TRUE(*read == bytes);
  }
  // A file that holds more than its stated size (a kernel file says 0) is read to its end.
  const auto status = FileManager::contentsAtPath("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

// A file is kept aside only while it is still the one that was judged: one put in its
// place since, or the same one rewritten, grown or cut, stays where it is.
TEST_F(FileManagerTest, OnlyTheFileThatWasJudgedIsKeptAside) {
  const auto docs = FileManager::documentsDirectory();
  const auto path = docs / "store";
  struct Case {
    const char* what;
    std::function<void()> change;  // after the judgement
    bool keptAside;
  };
  for (const Case& c : std::vector<Case>{
           {"unchanged", [] {}, true},
           {"replaced by a rename",
            [&] { ASSERT_TRUE(FileManager::writeAtomically(path, "damaged!")); }, false},
           {"grown", [&] { std::ofstream(path, std::ios::app) << "x"; }, false},
           {"rewritten in place at another time",
            [&] {
              std::ofstream(path, std::ios::in | std::ios::out) << "DAMAGED!";
              std::filesystem::last_write_time(
                  path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
            },
            false},
           {"removed", [&] { std::filesystem::remove(path); }, false},
       }) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path.string() + ".corrupt");
    ASSERT_TRUE(FileManager::writeAtomically(path, "damaged!"));
    const auto judged = FileManager::identityOf(path);
    ASSERT_TRUE(judged);
    c.change();
    const std::string before = FileManager::contentsAtPath(path).value_or("(none)");
    const auto aside = FileManager::setAside(path, *judged);
    EXPECT_EQ(aside.has_value(), c.keptAside);
    if (!c.keptAside) {
      EXPECT_EQ(FileManager::contentsAtPath(path).value_or("(none)"), before);
      EXPECT_FALSE(FileManager::fileExists(path.string() + ".corrupt"));
    }
  }
}

// What stands at a path is told without following a link.
TEST_F(FileManagerTest, KindsOfWhatStandsAtAPath) {
  const auto docs = FileManager::documentsDirectory();
  ASSERT_TRUE(FileManager::writeAtomically(docs / "file", "x"));
  std::filesystem::create_directory(docs / "folder");
  std::filesystem::create_symlink(docs / "file", docs / "link");
  ASSERT_EQ(::mkfifo((docs / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(FileManager::kindOf(docs / "file"), FileKind::File);
  EXPECT_EQ(FileManager::kindOf(docs / "folder"), FileKind::Directory);
  EXPECT_EQ(FileManager::kindOf(docs / "link"), FileKind::Link);
  EXPECT_EQ(FileManager::kindOf(docs / "pipe"), FileKind::Other);
  EXPECT_EQ(FileManager::kindOf(docs / "none"), FileKind::Missing);
  // A link's own identity: setting it aside moves the link, never what it names.
  const auto link = FileManager::identityOf(docs / "link");
  ASSERT_TRUE(link);
  EXPECT_NE(link, FileManager::identityOf(docs / "file"));
  EXPECT_TRUE(FileManager::setAside(docs / "link", *link));
  EXPECT_EQ(FileManager::contentsAtPath(docs / "file"), "x");
}

// Whatever stands at the temporary's name or the file's own, the writer writes only in the
// home: a file outside it, named by a link, never changes.
TEST_F(FileManagerTest, TheWriterNeverWritesThroughALink) {
  namespace fs = std::filesystem;
  const auto docs = FileManager::documentsDirectory();
  const fs::path outside = home_.path().parent_path() / (home_.path().filename().string() + "-out");
  fs::create_directories(outside);
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, const fs::path& temporary)> plant;
  };
  const fs::path target = outside / "target";
  ASSERT_TRUE(FileManager::writeAtomically(docs / "source", "copied"));
  for (const Case& c : std::vector<Case>{
           {"a link at the temporary's name",
            [&](const fs::path&, const fs::path&tmp) { fs::create_symlink(target, tmp); }},
           {"a dangling link at the temporary's name",
            [&](const fs::path&, const fs::path&tmp) {
              fs::create_symlink(outside / "none", tmp);
            }},
           {"a link at the file's name",
            [&](const fs::path&file, const fs::path&) { fs::create_symlink(target, file); }},
           {"a leftover temporary",
            [&](const fs::path&, const fs::path&tmp) { std::ofstream(tmp) << "half a file"; }},
           {"a fifo at the temporary's name",
            [&](const fs::path&, const fs::path&tmp) { ::mkfifo(tmp.c_str(), 0600); }},
       }) {
    SCOPED_TRACE(c.what);
    std::ofstream(target, std::ios::trunc) << "outside";
    const fs::path file = docs / "written";
    const fs::path temporary = docs / "written.tmp";
    fs::remove(file);
    c.plant(file, temporary);
    EXPECT_TRUE(FileManager::writeAtomically(file, "inside"));
    EXPECT_EQ(FileManager::kindOf(file), FileKind::File);
    EXPECT_EQ(FileManager::contentsAtPath(file), "inside");
    EXPECT_EQ(FileManager::kindOf(temporary), FileKind::Missing);
    EXPECT_EQ(FileManager::contentsAtPath(target), "outside");
    EXPECT_FALSE(fs::exists(outside / "none"));
    // A copy through the same writer.
    fs::remove(file);
    c.plant(file, temporary);
    EXPECT_TRUE(FileWriter::copyFile(docs / "source", file, temporary));
    EXPECT_EQ(FileManager::contentsAtPath(file), "copied");
    EXPECT_EQ(FileManager::contentsAtPath(target), "outside");
  }
  fs::remove_all(outside);
}

TEST_F(FileManagerTest, TheWriterKeepsAFileAnotherPutThereFirstWhenAskedTo) {
  const auto docs = FileManager::documentsDirectory();
  ASSERT_TRUE(FileManager::writeAtomically(docs / "source", "seed"));
  ASSERT_TRUE(FileManager::writeAtomically(docs / "store", "learned"));
  std::string error;
  EXPECT_FALSE(FileWriter::copyFile(docs / "source", docs / "store", docs / ".store.seeding",
                                    &error, false));
  EXPECT_EQ(error, "exists");
  EXPECT_EQ(FileManager::contentsAtPath(docs / "store"), "learned");
  EXPECT_FALSE(FileManager::fileExists(docs / ".store.seeding"));
  EXPECT_TRUE(FileWriter::copyFile(docs / "source", docs / "fresh", docs / ".fresh.seeding", &error,
                                   false));
  EXPECT_EQ(FileManager::contentsAtPath(docs / "fresh"), "seed");
}

// A conditional commit renames only while the caller's check holds, asked right before the
// rename: a file another writer put there meanwhile stays, and the temporary goes.
TEST_F(FileManagerTest, AConditionalCommitNeverRenamesOverAFileItDidNotRead) {
  const auto file = FileManager::documentsDirectory() / "settings";
  ASSERT_TRUE(FileManager::writeAtomically(file, "theirs"));
  for (const bool unchanged : {false, true}) {
    FileWriter writer(file, file.string() + ".tmp");
    writer.write("ours");
    EXPECT_EQ(writer.commitIf([&] { return unchanged; }), unchanged);
    EXPECT_EQ(writer.targetChanged(), !unchanged);
    EXPECT_EQ(FileManager::contentsAtPath(file), unchanged ? "ours" : "theirs");
    EXPECT_FALSE(FileManager::fileExists(file.string() + ".tmp"));
  }
}

// Writers of one file in several threads (each its own descriptor, as processes have) take
// turns at the one temporary: every write lands whole, none is torn or lost half-way. (Each
// write syncs: few enough rounds that a writer's turn comes well within the writer's bound
// on a machine busy with other writes.)
TEST_F(FileManagerTest, WritersOfOneFileTakeTurnsAtItsTemporary) {
  const auto file = FileManager::documentsDirectory() / "shared";
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      const std::string bytes(64 * 1024, static_cast<char>('a' + w));
      for (int i = 0; i < 6; ++i) {
        FileWriter writer(file, file.string() + ".tmp");
        writer.write(bytes.substr(0, bytes.size() / 2));
        writer.write(bytes.substr(bytes.size() / 2));
        if (!writer.commit()) ++failed;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failed, 0);
  const auto bytes = FileManager::contentsAtPath(file);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 64u * 1024);
  EXPECT_EQ(bytes->find_first_not_of(bytes->front()), std::string::npos);
  EXPECT_FALSE(FileManager::fileExists(file.string() + ".tmp"));
}

// Whatever stands at the names of a writer's temporaries, the write goes through: a folder at
// the temporary's name and at the first names of the process's own are passed over (a folder
// is never waited for), an own temporary a killed writer left is cleared, one a live writer
// holds stays.
TEST_F(FileManagerTest, NothingPlantedAtATemporarysNameStopsAWrite) {
  namespace fs = std::filesystem;
  const auto docs = FileManager::documentsDirectory();
  const fs::path file = docs / "planted";
  const fs::path temporary = docs / "planted.tmp";
  const auto own = [&](long pid, int n) {
    return fs::path(temporary.string() + "." + std::to_string(pid) + "." + std::to_string(n));
  };
  // A process that has ended: its pid names no live writer.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  fs::create_directories(docs);
  std::ofstream(own(gone, 7)) << "half a file";
  const int live = ::open(own(12345678, 1).c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  fs::create_directory(temporary);
  for (int n = 1; n <= 40; ++n) fs::create_directory(own(::getpid(), n));
  for (const char* bytes : {"first", "second"}) {
    EXPECT_TRUE(FileWriter::writeFile(file, bytes, temporary));
    EXPECT_EQ(FileManager::contentsAtPath(file), bytes);
  }
  EXPECT_FALSE(fs::exists(own(gone, 7)));
  EXPECT_TRUE(fs::exists(own(12345678, 1)));
  EXPECT_TRUE(fs::is_directory(temporary));
  ::close(live);
  // Once no one holds it, the next write clears it too.
  EXPECT_TRUE(FileWriter::writeFile(file, "third", temporary));
  EXPECT_FALSE(fs::exists(own(12345678, 1)));
}

// A disk that takes no more (a write limit stands for it): a failing write is said once for
// its file and cause, whatever the number of saves, until a write of it goes through; another
// file's failure is its own line.
TEST_F(FileManagerTest, AFullDiskIsSaidOncePerFileUntilAWriteGoesThrough) {
  const auto docs = FileManager::documentsDirectory();
  const std::string big(64 * 1024, 'x');
  LogCapture log(LogLevel::Warning);
  std::optional<testing_support::WriteLimit> limit;
  const auto full = [&](bool isFull) {
    limit.reset();
    if (isFull) limit.emplace(4096);
  };
  full(true);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(FileWriter::writeFile(docs / "a", big, docs / "a.tmp"));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_FALSE(FileWriter::writeFile(docs / "b", big, docs / "b.tmp"));
  EXPECT_EQ(log.lines().size(), 2u);
  full(false);
  EXPECT_TRUE(FileWriter::writeFile(docs / "a", big, docs / "a.tmp"));
  full(true);
  EXPECT_FALSE(FileWriter::writeFile(docs / "a", big, docs / "a.tmp"));
  EXPECT_FALSE(FileWriter::writeFile(docs / "b", big, docs / "b.tmp"));
  full(false);
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(FileManager::contentsAtPath(docs / "a"), big);
  EXPECT_FALSE(FileManager::fileExists(docs / "b"));
}

TEST_F(FileManagerTest, MissingThingsGiveEmptyResults) {
  auto nowhere = home_.path() / "no" / "such";
  EXPECT_FALSE(FileManager::fileExists(nowhere));
  EXPECT_FALSE(FileManager::contentsAtPath(nowhere));
  EXPECT_FALSE(FileManager::contentsAtPath(home_.path()));  // a folder is not a file
  EXPECT_TRUE(FileManager::contentsOfDirectory(nowhere).empty());
  EXPECT_FALSE(FileManager::fileSize(nowhere));
  // A file in the way of a folder makes writes fail, not crash.
  ASSERT_TRUE(FileManager::writeAtomically(home_.path() / "blocker", "x"));
  EXPECT_FALSE(FileManager::writeAtomically(home_.path() / "blocker" / "f.txt", "y"));
  EXPECT_FALSE(FileManager::createDirectory(home_.path() / "blocker" / "d"));
}

}  // namespace
}  // namespace pavona::platform
