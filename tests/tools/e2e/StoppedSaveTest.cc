// Whole programs stopped at each named step of a save of a file they write whole (the program
// stops itself there: PAVONA_STOP_AT), holding its lock, while other programs on the same home
// write the same file; then let go. No sentence, setting or pick is lost, and the others end
// promptly, having waited for the stopped one once. Run on the release program only
// (PAVONA_E2E_PROGRAM): every case starts several programs.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"
#include "tests/platform/Eventually.h"
#include "tests/tools/ShellRun.h"
#include "tests/tools/WriteLimit.h"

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
// their own (or both through one pipe, `files` empty: a file may be what cannot be written);
// stopped at `stopAt` ("<file>:<step>") when given.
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
    int output[2] = {-1, -1};
    if (files.empty() && ::pipe2(output, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    input_ = pipe[1];
    if (output[1] >= 0) {
      ::close(output[1]);
      piped_ = output[0];
      ::fcntl(piped_, F_SETFL, O_NONBLOCK);
    }
  }
  ~Program() {
    if (input_ >= 0) ::close(input_);
    if (piped_ >= 0) ::close(piped_);
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  std::string output() const {
    if (piped_ < 0) return fileText(out_);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(piped_, buffer, sizeof buffer)) > 0) seen_.append(buffer, size_t(n));
    return seen_;
  }
  std::string lines() const { return piped_ < 0 ? fileText(err_) : output(); }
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
  int piped_ = -1;
  mutable std::string seen_;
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
  std::optional<platform::PlistValue> stored(const fs::path& file) const {
    return platform::PropertyList::readFile(home() / file);
  }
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

// A keyboard (the simulator, on either panel) stopped at a step of its save of a file, while
// other programs change the same file or one under the same lock: the app's key-sound switch
// and another keyboard's shared-page mark in the app group's settings, the app's own settings
// beside the keyboard's, other keyboards' picks in the expression history. Once it is let go,
// the next keyboard's save (and the app's) takes in what the others kept, and everything is
// there.
struct KeyboardCase {
  const char* file;
  const char* step;
  const char* panel;
};

void PrintTo(const KeyboardCase& c, std::ostream* out) {
  *out << c.file << " at " << c.step << " on " << c.panel;
}

class StoppedKeyboardTest : public StoppedSaveTest,
                            public testing::WithParamInterface<KeyboardCase> {
 protected:
  std::string otherPanel() const {
    return std::string(GetParam().panel) == "qwerty" ? "ninekey" : "qwerty";
  }
  // A word picked on `panel`: letters or keypad digits.
  static std::string word(const std::string& panel) {
    return panel == "qwerty" ? "shiyan pick:=食盐" : "744926 pick:=食盐";
  }
  std::vector<std::string> sim(const std::string& panel, const std::string& script) const {
    return {"sim", homeOption(), "--panel", panel, "--script", script};
  }
  // Runs a program to its end (a failure, with what it said, when it ends otherwise than
  // with 0); its exit status. How long it took is said.
  int run(const std::vector<std::string>& arguments, const std::string& name) {
    Program program(arguments, files(name));
    const auto start = Clock::now();
    const int status = program.end();
    said(name + " beside it", Clock::now() - start);
    if (status != 0) ADD_FAILURE() << name << ": " << program.output() << program.lines();
    return status;
  }
};

fs::path appGroupSettings() { return "AppGroup/Library/Preferences/group.com.pavona.plist"; }
fs::path keyboardSettings() { return "Library/Preferences/com.pavona.keyboard.plist"; }
fs::path expressionHistory() { return "Documents/Emoji_New.plist"; }

std::vector<std::string> historyIcons(const std::optional<platform::PlistValue>& list) {
  std::vector<std::string> icons;
  if (!list || (*list)["History"].array() == nullptr) return icons;
  for (const auto& item : *(*list)["History"].array()) icons.push_back(item["icon"].asString());
  return icons;
}

TEST_P(StoppedKeyboardTest, NothingAnyProgramChangedIsLost) {
  const KeyboardCase& c = GetParam();
  const std::string file = c.file;
  const bool group = file == appGroupSettings().filename().string();
  const bool own = file == keyboardSettings().filename().string();
  const bool history = !group && !own;
  const std::string pick = "tap:emoji tap:表情 tap:";
  for (const int programs : {2, 3}) {
    SCOPED_TRACE(file + " stopped at " + c.step + " on " + c.panel + ", " +
                 std::to_string(programs) + " programs");
    fs::remove_all(home());
    if (group) {
      ASSERT_EQ(run({"app", homeOption(), "--tap", "开启青岚输入法"}, "welcome"), 0);
    }
    Program stopped(sim(c.panel, history ? pick + "嘿嘿" : word(c.panel)), files("stopped"),
                    file + ":" + c.step);
    ASSERT_TRUE(stopped.started());
    ASSERT_TRUE(stopped.stops()) << stopped.output() << stopped.lines();
    // The app's own settings lie beside the keyboard's, under the same lock.
    if (group) run({"app", homeOption(), "--tap", "按键声音"}, "the app");
    if (own) run({"app", homeOption()}, "the app");
    if (history) run(sim(otherPanel(), pick + "哈哈"), "a keyboard");
    if (programs == 3) {
      run(sim(otherPanel(), history ? pick + "大笑" : word(otherPanel())), "a third program");
    }
    stopped.resume();
    EXPECT_EQ(stopped.end(), 0) << stopped.output() << stopped.lines();
    // The next keyboard's save, and the app's, take in what the others kept.
    run(sim(otherPanel(), history ? pick + "嘻嘻" : word(otherPanel())), "the next keyboard");
    if (own) run({"app", homeOption()}, "the next app");
    fs::path folder;
    if (group) {
      folder = appGroupSettings();
      const auto settings = stored(appGroupSettings());
      ASSERT_TRUE(settings);
      EXPECT_EQ((*settings)["button_sound"].asInteger(), 1);
      EXPECT_EQ((*settings)["shared_tag"], platform::PlistValue(true));
      EXPECT_EQ((*settings)["IsFirstLaunched"], platform::PlistValue("NO"));
    } else if (own) {
      folder = keyboardSettings();
      const auto keyboard = stored(keyboardSettings());
      ASSERT_TRUE(keyboard);
      for (const char* key : {"dat_vison", "emojiWord", "keyboard_switch"})
        EXPECT_FALSE((*keyboard)[key].isNull()) << key;
      const auto app = stored(keyboardSettings().parent_path() / "com.pavona.board.plist");
      ASSERT_TRUE(app);
      EXPECT_FALSE((*app)["showed_state"].isNull());
    } else {
      folder = expressionHistory();
      std::vector<std::string> expected = {"😁", "😃", "😀"};
      if (programs == 3) expected.push_back("😄");
      std::vector<std::string> icons = historyIcons(stored(expressionHistory()));
      std::sort(icons.begin(), icons.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(icons, expected);
    }
    for (const auto& entry : fs::directory_iterator((home() / folder).parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".pending."), std::string::npos)
          << entry.path().filename() << " was not taken in";
  }
}

std::vector<KeyboardCase> keyboardCases() {
  std::vector<KeyboardCase> cases;
  for (const char* file :
       {"group.com.pavona.plist", "com.pavona.keyboard.plist", "Emoji_New.plist"})
    for (const char* step : {"read", "merged", "written"})
      for (const char* panel : {"qwerty", "ninekey"}) cases.push_back({file, step, panel});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, StoppedKeyboardTest, testing::ValuesIn(keyboardCases()),
                         [](const testing::TestParamInfo<KeyboardCase>& info) {
                           std::string name = std::string(info.param.file) + "_" + info.param.step +
                                              "_" + info.param.panel;
                           for (char& ch : name)
                             if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
                           return name;
                         });

TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsRead) { sweepUserDictionary("read"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsMerge) { sweepUserDictionary("merged"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedBeforeItsRename) { sweepUserDictionary("written"); }
TEST_F(StoppedSaveTest, UserDictionaryStoppedAfterItsRename) { sweepUserDictionary("renamed"); }

// A home whose disk is full, or where folders stand at the temporaries' names: the programs
// still keep everything, and say a full disk once.
class CrampedHomeTest : public StoppedSaveTest {};

// The interactive mode learns while the disk takes no more (a write limit stands for it: the
// program then meets EFBIG where a full disk gives ENOSPC): the save says so once and keeps
// the sentences; once there is room again the next save writes them all.
TEST_F(CrampedHomeTest, AFullDiskIsSaidOnceAndNothingLearnedIsLostWhenSpaceReturns) {
  {
    Program first({homeOption()}, files("first"));  // the home is made with room
    ASSERT_TRUE(learn(first, "tianqihenhao"));
    ASSERT_TRUE(first.shows("= "));
    ASSERT_EQ(first.end(), 0) << first.lines();
  }
  testing_support::WriteLimit full;  // inherited by the program
  Program program({homeOption()}, {});
  full.lift();
  ASSERT_TRUE(program.started());
  for (const char* pinyin : {"dianhuahenhao", "xuexiaohenda"}) {
    const size_t shown = program.output().size();
    ASSERT_TRUE(learn(program, pinyin)) << program.output();
    ASSERT_TRUE(
        eventually([&] { return program.output().find("= ", shown) != std::string::npos; }, 60s))
        << program.output();
  }
  // The user dictionary's failure is said once, whatever else could not be written.
  const std::string said = program.lines();
  const std::regex saidLine("\\[[a-z]+\\][^\n]*usr_dict\\.dat[^\n]*\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(said.begin(), said.end(), saidLine),
                          std::sregex_iterator()),
            1)
      << said;
  ASSERT_EQ(::prlimit(program.pid(), RLIMIT_FSIZE, &full.before(), nullptr), 0);  // room again
  ASSERT_TRUE(learn(program, "pengyouhenhao"));
  EXPECT_EQ(program.end(), 0) << program.lines();
  const std::string dictionary = fileText(home() / "Documents" / "usr_dict.dat");
  std::vector<std::string> sentences = committed(program.output());
  ASSERT_EQ(sentences.size(), 3u) << program.output();
  for (const std::string& sentence : sentences)
    EXPECT_NE(dictionary.find(utf16(sentence)), std::string::npos) << sentence << " is lost";
}

// A folder stands at the temporary's name of every file the programs write whole: each file
// is written all the same (through a temporary of the writer's own), and the folders stay.
TEST_F(CrampedHomeTest, AFolderAtEveryTemporarysNameStopsNoWrite) {
  ASSERT_EQ(Program({"app", homeOption(), "--tap", "开启青岚输入法"}, files("welcome")).end(), 0);
  const std::vector<fs::path> written = {"Documents/usr_dict.dat", "Documents/Emoji_New.plist",
                                         "AppGroup/Library/Preferences/group.com.pavona.plist",
                                         "Library/Preferences/com.pavona.keyboard.plist",
                                         "Library/Preferences/com.pavona.board.plist"};
  for (const fs::path& file : written) {
    fs::create_directories(home() / (file.string() + ".tmp") / "inside");
  }
  Program interactive({homeOption()}, files("interactive"));
  ASSERT_TRUE(learn(interactive, "tianqihenhao"));
  ASSERT_TRUE(interactive.shows("= "));
  EXPECT_EQ(interactive.end(), 0) << interactive.lines();
  Program keyboard({"sim", homeOption(), "--panel", "ninekey", "--script",
                    "744926 pick:=食盐 tap:emoji tap:表情 tap:哈哈"},
                   files("keyboard"));
  EXPECT_EQ(keyboard.end(), 0) << keyboard.lines();
  Program app({"app", homeOption(), "--tap", "按键声音"}, files("app"));
  EXPECT_EQ(app.end(), 0) << app.lines();

  const std::vector<std::string> sentences = committed(interactive.output());
  ASSERT_EQ(sentences.size(), 1u);
  EXPECT_NE(fileText(home() / written[0]).find(utf16(sentences[0])), std::string::npos);
  EXPECT_EQ(historyIcons(stored(written[1])), std::vector<std::string>{"😃"});
  EXPECT_EQ((*stored(written[2]))["button_sound"].asInteger(), 1);
  EXPECT_EQ((*stored(written[3]))["keyboard_switch"].isNull(), false);
  for (const fs::path& file : written) {
    EXPECT_TRUE(fs::is_directory(home() / (file.string() + ".tmp") / "inside")) << file;
  }
}

}  // namespace
}  // namespace pavona
