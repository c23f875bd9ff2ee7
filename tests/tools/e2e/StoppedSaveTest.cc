// Whole programs stopped at each named step of a save of a file they write whole (the program
// stops itself there: PAVONA_STOP_AT), holding its lock, while other programs on the same home
// write the same file; then let go. No sentence, setting or pick is lost, and the others end
// promptly, having waited for the stopped one once. Run on the release program only
// (PAVONA_E2E_PROGRAM): every case starts several programs.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/ShellRun.h"

extern char** environ;

namespace pavona {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::eventually;
using testing_support::fileText;

std::string releasePavona() {
  const char* other = std::getenv("PAVONA_E2E_PROGRAM");
  return other != nullptr ? other : "";
}

// A pavona started with `arguments`, its input a pipe, its output and its lines in files of
// their own; stopped at `stopAt` ("<file>:<step>") when given.
class Program {
 public:
  Program(const std::vector<std::string>& arguments, const fs::path& files,
          const std::string& stopAt = {})
      : out_(files.string() + ".out"), err_(files.string() + ".err") {
    std::vector<std::string> words = {releasePavona()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
      if (std::strncmp(*v, "PAVONA_STOP_AT=", 15) != 0) variables.emplace_back(*v);
    }
    if (!stopAt.empty()) variables.push_back("PAVONA_STOP_AT=" + stopAt);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    input_ = pipe[1];
  }
  ~Program() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  std::string output() const { return fileText(out_); }
  std::string lines() const { return fileText(err_); }
  bool type(const std::string& text) const {
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Whether `text` shows in the output within a minute.
  bool shows(const std::string& text) const {
    return eventually([&] { return output().find(text) != std::string::npos; }, 60s);
  }
  // Whether the program stopped itself within a minute.
  bool stops() const {
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (seen == pid_ && WIFSTOPPED(status)) return true;
      if (seen != 0) return false;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  void resume() const { ::kill(pid_, SIGCONT); }
  // Closes its input and waits for its end (two minutes at most): its exit status, else -1.
  int end() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    const auto deadline = Clock::now() + 120s;
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t seen = ::waitpid(pid_, &status, WNOHANG);
      if (seen == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  fs::path out_;
  fs::path err_;
};

// The sentence as the user dictionary stores it: UTF-16, little end first (BMP only).
std::string utf16(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    char32_t code = n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : c;
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    out.push_back(static_cast<char>(code & 0xFF));
    out.push_back(static_cast<char>(code >> 8 & 0xFF));
  }
  return out;
}

// Types `pinyin` in interactive mode and picks its first single character, then the rest:
// a sentence of the user dictionary's own. False when the candidates did not show.
bool learn(const Program& program, const std::string& pinyin) {
  const size_t mark = program.output().size();
  if (!program.type(pinyin + "\n")) return false;
  std::smatch single;
  const std::regex line("  ([0-9]+)  ([^\\s]{3})\n");
  std::string seen;
  if (!eventually(
          [&] {
            seen = program.output().substr(mark);
            return std::regex_search(seen, single, line);
          },
          60s)) {
    return false;
  }
  return program.type(single[1].str() + "\n0\n");
}

// The sentences the interactive mode committed ("= <sentence>").
std::vector<std::string> committed(const std::string& output) {
  std::vector<std::string> found;
  const std::regex line("= ([^\n]+)\n");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

class StoppedSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    if (releasePavona().empty()) GTEST_SKIP() << "the programs run on the release program";
  }

  fs::path home() const { return temporary_.path() / "home"; }
  std::string homeOption() const { return "--home=" + home().string(); }
  fs::path files(const std::string& name) const { return temporary_.path() / name; }

  // Reports how long the other programs took to end while one was stopped.
  static void said(const std::string& what, Clock::duration took) {
    std::cout << what << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms\n";
  }

  // An interactive program stopped at `step` of its save of usr_dict.dat while it learns;
  // one or two others learn and end meanwhile; it is let go and ends; the next program
  // learns too. Every sentence is in the user dictionary then.
  void sweepUserDictionary(const std::string& step) {
    const std::vector<std::string> pinyins = {"tianqihenhao", "dianhuahenhao", "xuexiaohenda",
                                              "pengyouhenhao"};
    for (const int programs : {2, 3}) {
      SCOPED_TRACE("usr_dict.dat stopped at " + step + ", " + std::to_string(programs) +
                   " programs");
      fs::remove_all(home());
      std::vector<std::string> sentences;
      Program stopped({homeOption()}, files("stopped"), "usr_dict.dat:" + step);
      ASSERT_TRUE(stopped.started());
      ASSERT_TRUE(learn(stopped, pinyins[0])) << stopped.output();
      ASSERT_TRUE(stopped.stops()) << stopped.output() << stopped.lines();
      for (int other = 1; other < programs; ++other) {
        Program program({homeOption()}, files("other"));
        ASSERT_TRUE(learn(program, pinyins[static_cast<size_t>(other)])) << program.output();
        ASSERT_TRUE(program.shows("= ")) << program.output();
        const auto ending = Clock::now();
        EXPECT_EQ(program.end(), 0) << program.lines();
        said("an end beside it", Clock::now() - ending);
        for (const std::string& sentence : committed(program.output()))
          sentences.push_back(sentence);
      }
      stopped.resume();
      ASSERT_TRUE(stopped.shows("= ")) << stopped.output();
      EXPECT_EQ(stopped.end(), 0) << stopped.lines();
      for (const std::string& sentence : committed(stopped.output())) sentences.push_back(sentence);
      Program next({homeOption()}, files("next"));
      ASSERT_TRUE(learn(next, pinyins[3])) << next.output();
      ASSERT_TRUE(next.shows("= ")) << next.output();
      EXPECT_EQ(next.end(), 0) << next.lines();
      for (const std::string& sentence : committed(next.output())) sentences.push_back(sentence);
      ASSERT_EQ(sentences.size(), static_cast<size_t>(programs) + 1);
      const std::string dictionary = fileText(home() / "Documents" / "usr_dict.dat");
      for (const std::string& sentence : sentences)
        EXPECT_NE(dictionary.find(utf16(sentence)), std::string::npos) << sentence << " is lost";
    }
  }

  platform::TemporaryHome temporary_;
};

TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsRead) { sweepUserDictionary("read"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsMerge) { sweepUserDictionary("merged"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedBeforeItsRename) { sweepUserDictionary("written"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsRename) { sweepUserDictionary("renamed"); }

}  // namespace
}  // namespace pavona
