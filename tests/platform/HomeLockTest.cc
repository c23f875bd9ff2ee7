#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/LogCapture.h"
#include "platform/TemporaryHome.h"

namespace pavona::platform {
namespace {

namespace fs = std::filesystem;
using Duration = std::chrono::steady_clock::duration;

// Holds `path` (a folder or a lock file) as another program would: its own descriptor.
class HeldByAnother {
 public:
  explicit HeldByAnother(const fs::path& path)
      : fd_(fs::is_directory(path) ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY)
                                   : ::open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldByAnother() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldByAnother(const HeldByAnother&) = delete;
  HeldByAnother& operator=(const HeldByAnother&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// A folder and a lock file held by another program past the wait: each costs one wait and one
// line for the process, later locks of it try once, and once free it is taken and forgotten.
TEST(HomeLockTest, ANameHeldByAnotherCostsOneWaitAndOneLine) {
  TemporaryHome home;
  const fs::path folder = FileManager::documentsDirectory();
  fs::create_directories(folder);
  for (const fs::path& path : {folder, folder / ".list.lock"}) {
    SCOPED_TRACE(path.filename().string());
    LogCapture log(LogLevel::Warning);
    {
      HeldByAnother other(path);
      ASSERT_TRUE(other.held());
      for (int i = 0; i < 3; ++i) {
        const HomeLock lock(path);
        EXPECT_FALSE(lock.locked());
        EXPECT_TRUE(lock.heldElsewhere());
        EXPECT_EQ(HomeLock::waitFor(path.string()), Duration::zero());
      }
      EXPECT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(log.contains("another program holds the lock of " + path.string()));
    }
    const HomeLock lock(path);
    EXPECT_TRUE(lock.locked());
    EXPECT_FALSE(HomeLock::knownHeld(path.string()));
    EXPECT_GT(HomeLock::waitFor(path.string()), Duration::zero());
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

// Once the program ends, every wait left shares one: after a lock held by another has used it
// up, a second held lock is tried once, and a free one is still taken.
TEST(HomeLockTest, TheEndWaitsOnceInAll) {
  TemporaryHome home;
  const fs::path folder = FileManager::documentsDirectory();
  fs::create_directories(folder);
  const auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  const Duration before = HomeLock::waitFor((folder / ".a.lock").string());
  HomeLock::ending();
  EXPECT_LE(HomeLock::waitFor((folder / ".a.lock").string()), before);
  HeldByAnother a(folder / ".a.lock");
  HeldByAnother b(folder / ".b.lock");
  ASSERT_TRUE(a.held() && b.held());
  EXPECT_TRUE(HomeLock(folder / ".a.lock").heldElsewhere());
  EXPECT_EQ(HomeLock::waitFor((folder / ".b.lock").string()), Duration::zero());
  EXPECT_TRUE(HomeLock(folder / ".b.lock").heldElsewhere());
  EXPECT_TRUE(HomeLock(folder / ".c.lock").locked());
  Log::setSink(previous);
}

// A link planted at a lock file's name is replaced by the lock file, never followed.
TEST(HomeLockTest, ALinkAtALockFilesNameIsReplacedNotFollowed) {
  TemporaryHome home;
  const fs::path folder = FileManager::documentsDirectory();
  fs::create_directories(folder);
  const fs::path outside = home.path().parent_path() / (home.path().filename().string() + ".out");
  std::ofstream(outside) << "outside";
  fs::create_symlink(outside, folder / ".list.lock");
  LogCapture log(LogLevel::Warning);
  {
    const HomeLock lock(folder / ".list.lock");
    EXPECT_TRUE(lock.locked());
  }
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(fs::symlink_status(folder / ".list.lock").type(), fs::file_type::regular);
  std::ifstream in(outside);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "outside");
  fs::remove(outside);
}

}  // namespace
}  // namespace pavona::platform
