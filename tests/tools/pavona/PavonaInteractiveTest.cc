// The pavona program as a person runs it in a terminal.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileManager.h"
#include "platform/TemporaryHome.h"

extern char** environ;

namespace pavona {
namespace {

namespace fs = std::filesystem;
using platform::FileManager;

// pavona in interactive mode, its input and output through pipes.
class InteractiveSession {
 public:
  explicit InteractiveSession(const fs::path& home) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string homeOption = "--home=" + home.string();
    std::vector<char*> argv = {const_cast<char*>(PAVONA_CLI), const_cast<char*>(homeOption.c_str()),
                               nullptr};
    if (posix_spawn(&pid_, PAVONA_CLI, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~InteractiveSession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
  }

  bool running() const { return pid_ > 0; }

  bool type(const std::string& line) {
    const std::string text = line + "\n";
    return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Reads the output until it holds `text`; false after the time limit or at its end.
  bool waitFor(const std::string& text, std::chrono::seconds limit) {
    return waitUntil([&] { return seen_.find(text) != std::string::npos; }, limit);
  }
  bool waitFor(const std::regex& pattern, std::chrono::seconds limit) {
    return waitUntil([&] { return std::regex_search(seen_, pattern); }, limit);
  }

  // Reads the output until `done` holds; false after the time limit or at its end.
  template <typename Done>
  bool waitUntil(Done done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // The terminal goes away: a hang-up ends the program without a chance to quit.
  int hangUp() {
    kill(pid_, SIGHUP);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string seen_;
};

TEST(PavonaInteractiveTest, ASentenceIsLearnedBeforeTheTerminalCloses) {
  platform::TemporaryHome home;
  const fs::path folder = home.path() / "cli";
  const fs::path userDict = folder / "Documents" / "usr_dict.dat";  // the installed copy
  InteractiveSession session(folder);
  ASSERT_TRUE(session.running());
  // Choosing the first character alone and then the rest of the sentence makes a phrase
  // the system dictionary does not have as such: the user dictionary learns it.
  ASSERT_TRUE(session.type("nihaoshijie"));
  ASSERT_TRUE(session.waitFor("  你\n", std::chrono::seconds(120))) << session.seen();
  std::smatch choice;
  ASSERT_TRUE(std::regex_search(session.seen(), choice, std::regex("  ([0-9]+)  你\n")));
  ASSERT_TRUE(session.type(choice[1].str()));
  ASSERT_TRUE(session.type("0"));
  ASSERT_TRUE(session.waitFor("= 你好世界", std::chrono::seconds(60))) << session.seen();
  const auto seed = FileManager::contentsAtPath(fs::path(PAVONA_BUNDLE_DIR) / "usr_dict.dat");

  const int status = session.hangUp();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
  ASSERT_TRUE(seed);
  const auto learned = FileManager::contentsAtPath(userDict);
  ASSERT_TRUE(learned);
  EXPECT_NE(*learned, *seed);
}

TEST(PavonaInteractiveTest, LettersPastTheEnginesWindowAreTheNextComposition) {
  platform::TemporaryHome home;
  InteractiveSession session(home.path() / "cli");
  ASSERT_TRUE(session.running());
  // Fourteen syllables: the engine decodes nine at a time. The first choice commits the words
  // before its limit and lists the rest; the second commits that.
  ASSERT_TRUE(session.type("womenmingtianzaoshangbadianzaixuexiaomenkoujianmian"));
  ASSERT_TRUE(session.type("0"));
  ASSERT_TRUE(session.waitFor("= ", std::chrono::seconds(120))) << session.seen();
  ASSERT_TRUE(session.type("0"));
  const std::regex two("= ([^\n]+)\n[\\s\\S]*= ([^\n]+)\n");
  std::smatch commits;
  ASSERT_TRUE(session.waitFor(two, std::chrono::seconds(60))) << session.seen();
  ASSERT_TRUE(std::regex_search(session.seen(), commits, two)) << session.seen();
  EXPECT_EQ(commits[1].str() + commits[2].str(), "我们明天早上八点在学校门口见面")
      << session.seen();
}

}  // namespace
}  // namespace pavona
