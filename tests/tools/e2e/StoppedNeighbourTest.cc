// A program ends beside a neighbour stopped while it holds every lock of the home (the locks
// are held here, as a stopped program holds them): the end waits for it once in all, ends with
// the signal's status, and keeps what it learned for the next program, which takes it in.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TemporaryHome.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/ShellRun.h"
#include "tests/tools/e2e/InteractiveRun.h"

extern char** environ;

namespace pavona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::fileText;
using testing_support::programUnderTest;

// Waits until `done` holds: a program under the sanitizers on a busy machine may take its
// time.
template <typename Done>
bool waitUntil(Done done) {
  return testing_support::eventually(done, 60s);
}

// The home's locks, held by this process for its life.
class HeldLocks {
 public:
  explicit HeldLocks(const fs::path& home) {
    for (const char* folder : {"Library/Preferences", "AppGroup/Library/Preferences"}) {
      fs::create_directories(home / folder);
      hold(::open((home / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    for (const char* file : {"Documents/.usr_dict.dat.lock", "Documents/.Emoji_New.plist.lock"}) {
      hold(::open((home / file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    }
  }
  ~HeldLocks() {
    for (const int fd : fds_) ::close(fd);
  }
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  bool allHeld() const { return held_ == 4; }

 private:
  void hold(int fd) {
    if (fd < 0) return;
    fds_.push_back(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ++held_;
  }
  std::vector<int> fds_;
  int held_ = 0;
};

std::vector<std::string> journals(const fs::path& documents) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(documents)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".pending.") != std::string::npos) found.push_back(name);
  }
  return found;
}

TEST(StoppedNeighbourTest, AnEndBesideItEndsWithTheSignalAndKeepsTheLearnedSentence) {
  platform::TemporaryHome home;
  const std::string program = programUnderTest();
  const std::string homeOption = "--home=" + home.path().string();
  const fs::path documents = home.path() / "Documents";
  // Installed first, as a home in use is.
  auto installed = testing_support::runShell("'" + program + "' '" + homeOption + "' decode nihao",
                                             home.path() / "install");
  ASSERT_EQ(installed.status, 0) << installed.err;
  const std::string before = fileText(documents / "usr_dict.dat");
  std::string choice;
  {
    HeldLocks held(home.path());
    ASSERT_TRUE(held.allHeld());
    testing_support::InteractiveRun run(program, homeOption, home.path() / "interactive.out",
                                        /*dropErrors=*/true);
    ASSERT_GT(run.pid, 0);
    choice = run.learnSentence();
    ASSERT_FALSE(choice.empty()) << fileText(run.out);
    ::kill(run.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(run.pid, &status, WNOHANG) == run.pid; }));
    run.close();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    // Nothing written over what the neighbour may rename; the sentence is in a journal.
    EXPECT_EQ(fileText(documents / "usr_dict.dat"), before);
    EXPECT_EQ(journals(documents).size(), 1u);
  }
  // The neighbour gone, the next program that saves takes the journal in.
  std::ofstream(home.path() / "typed") << "nihaoshijie\n" << choice;
  auto next = testing_support::runShell(
      "{ '" + program + "' '" + homeOption + "' < '" + (home.path() / "typed").string() + "'; }",
      home.path() / "next");
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(journals(documents), std::vector<std::string>{});
  EXPECT_NE(fileText(documents / "usr_dict.dat"), before);
}

}  // namespace
}  // namespace pavona
