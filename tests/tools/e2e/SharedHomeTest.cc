// Several pavona programs on one home at once, as the keyboard, a second keyboard process and
// the app share one: what any of them learns survives the others' saves, a store damaged
// under them is set aside once (only the damaged file, never a sound one) and nobody goes on
// writing into the copy. Run on the release program only (PAVONA_E2E_PROGRAM): every case
// starts the keyboard many times.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TemporaryHome.h"
#include "tests/keyboard/data/DamagedPage.h"
#include "tests/tools/ShellRun.h"

extern char** environ;

namespace pavona {
namespace {
namespace shared_home {

namespace fs = std::filesystem;
using testing_support::fileText;
using testing_support::runShell;

std::string releasePavona() {
  const char* other = std::getenv("PAVONA_E2E_PROGRAM");
  return other != nullptr ? other : "";
}

std::string quotedArg(const std::string& s) { return "'" + s + "'"; }

// pavona in interactive mode on a home, its input and output through pipes.
class Terminal {
 public:
  explicit Terminal(const fs::path& home) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = releasePavona();
    const std::string homeOption = "--home=" + home.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(homeOption.c_str()), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  pid_t pid() const { return pid_; }

  bool type(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Reads the output past `from` until `pattern` matches there; the match, or nothing after
  // the time limit.
  std::optional<std::smatch> waitFor(const std::regex& pattern, size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      std::smatch match;
      tail_ = seen_.substr(std::min(from, seen_.size()));
      if (std::regex_search(tail_, match, pattern)) return match;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      seen_.append(buffer, static_cast<size_t>(n));
    }
  }

  // Types the pinyin, chooses the first character alone and then the rest: a sentence the
  // dictionary holds only in pieces, which the engine learns. The sentence, or "" when it
  // did not come.
  std::string learn(const std::string& pinyin) {
    const size_t mark = seen_.size();
    if (!type(pinyin)) return "";
    const auto single = waitFor(std::regex("  ([0-9]+)  ([^\\s]{3})\n"), mark);
    if (!single) return "";
    const std::string number = (*single)[1].str();
    const size_t chosen = seen_.size();
    if (!type(number) || !type("0")) return "";
    const auto committed = waitFor(std::regex("= ([^\n]+)\n"), chosen);
    return committed ? (*committed)[1].str() : "";
  }

  // Quits as a person does (":q") and waits for the end; the exit status.
  int quit() {
    type(":q");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& seen() const { return seen_; }

  // After the end: everything it wrote, read to the end of its output.
  const std::string& all() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output_, buffer, sizeof buffer)) > 0) seen_.append(buffer, size_t(n));
    return seen_;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string seen_;
  std::string tail_;  // the matches point into it
};

// The sentence as the user dictionary stores it: UTF-16, little end first.
std::string utf16(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t code = c;
    size_t n = 1;
    if (c >= 0xF0) {
      code = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      n = 2;
    }
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    out.push_back(static_cast<char>(code & 0xFF));
    out.push_back(static_cast<char>(code >> 8 & 0xFF));
  }
  return out;
}

// The files a process holds open.
std::vector<std::string> openFiles(pid_t pid) {
  std::vector<std::string> files;
  std::error_code ec;
  const fs::path folder = "/proc/" + std::to_string(pid) + "/fd";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code readError;
    const fs::path target = fs::read_symlink(it->path(), readError);
    if (!readError) files.push_back(target.string());
  }
  return files;
}

// The copies of a file set aside beside it.
std::vector<fs::path> copiesOf(const fs::path& file) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(file.filename().string() + ".corrupt")) copies.push_back(entry.path());
  }
  return copies;
}

std::string verdictOf(const fs::path& store) {
  try {
    SQLite::Database db(store.string(), SQLite::OPEN_READONLY);
    SQLite::Statement check(db, "pragma quick_check");
    std::string verdict;
    while (check.executeStep()) verdict += check.getColumn(0).getString();
    return verdict;
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A page past the first one of the store is damaged (see DamagedPage.h).
bool damagePage(const fs::path& store, std::mt19937& random) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(store, ec))) return false;
  const auto size = fs::file_size(store, ec);
  if (ec || size < 2 * 4096) return false;
  const auto pages = static_cast<unsigned>(size / 4096);
  const unsigned page = 1 + random() % (pages - 1);
  return test::damageStorePage(store, page);
}

// Words each learned by one start of the keyboard: letters on the 26-key panel, digits on the
// keypad.
struct Word {
  const char* hanzi;
  const char* letters;
  const char* digits;
};
constexpr Word kWords[] = {
    {"食盐", "shiyan", "744926"},   {"天气", "tianqi", "842674"},   {"朋友", "pengyou", "7364968"},
    {"学校", "xuexiao", "9839426"}, {"电话", "dianhua", "3426482"}, {"音乐", "yinyue", "946983"},
    {"北京", "beijing", "2345464"}, {"工作", "gongzuo", "4664986"}, {"问题", "wenti", "93684"},
    {"时间", "shijian", "7445426"}, {"世界", "shijie", "744543"},   {"医生", "yisheng", "9474364"},
};

class SharedHomeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (releasePavona().empty()) GTEST_SKIP() << "the programs run on the release program";
    home_ = temporary_.path() / "home";
  }

  // One start of the keyboard learning `word` on a panel; whether it typed the word. What
  // it says is added to `said`.
  bool learnWord(const Word& word, bool keypad, const fs::path& scratch, std::string& said) {
    const std::string script = keypad ? std::string(word.digits) + " pick:=" + word.hanzi
                                      : std::string(word.letters) + " pick:=" + word.hanzi;
    const auto run = runShell(
        quotedArg(releasePavona()) + " sim --home " + quotedArg(home_.string()) + " --panel " +
            (keypad ? "ninekey" : "qwerty") + " --script " + quotedArg(script),
        scratch);
    said += run.err;
    return run.status == 0 && run.out.starts_with(word.hanzi);
  }

  platform::TemporaryHome temporary_;
  fs::path home_;
};

// What the programs said of each copy they set aside: its name, and whether the fresh store
// seeded in its place started with rows that still read in it.
struct SetAside {
  std::string name;
  bool rowsKept;
};
std::vector<SetAside> setAsideLines(const std::string& said) {
  std::vector<SetAside> lines;
  const std::regex line("kept aside as ([^;\n]+); a fresh one starts( with the [0-9]+ rows)?");
  for (auto it = std::sregex_iterator(said.begin(), said.end(), line); it != std::sregex_iterator();
       ++it)
    lines.push_back({(*it)[1].str(), (*it)[2].matched});
  return lines;
}

// The copies' order of setting aside: the plain name first, then by the number after it.
int copyNumber(const fs::path& copy) {
  const std::string name = copy.filename().string();
  const size_t dot = name.rfind(".corrupt");
  const std::string tail = name.substr(dot + std::string(".corrupt").size());
  return tail.empty() ? 1 : std::atoi(tail.c_str() + 1);
}

// Two and three programs in interactive mode, each opened before the others learn: every
// sentence any of them learned is in the user dictionary at the end.
TEST_F(SharedHomeTest, EverySentenceLearnedByAnyProgramIsKept) {
  const std::vector<std::vector<std::string>> rounds = {
      {"tianqihenhao", "dianhuahenhao"},
      {"pengyouhenhao", "xuexiaohenda", "gongzuohenmang"},
  };
  for (const auto& pinyins : rounds) {
    SCOPED_TRACE(std::to_string(pinyins.size()) + " programs");
    fs::remove_all(home_);
    std::vector<std::unique_ptr<Terminal>> terminals;
    for (size_t i = 0; i < pinyins.size(); ++i) {
      terminals.push_back(std::make_unique<Terminal>(home_));
      ASSERT_GT(terminals.back()->pid(), 0);
    }
    // Each has its dictionary open before any learns.
    for (auto& terminal : terminals) {
      terminal->type("nihao");
      ASSERT_TRUE(terminal->waitFor(std::regex("  0  "), 0)) << terminal->seen();
      terminal->type("");
    }
    // Each learns and quits in turn, the later ones having opened before the earlier saved.
    std::vector<std::string> learned;
    for (size_t i = 0; i < terminals.size(); ++i) {
      const std::string sentence = terminals[i]->learn(pinyins[i]);
      ASSERT_FALSE(sentence.empty()) << terminals[i]->seen();
      learned.push_back(sentence);
      EXPECT_EQ(terminals[i]->quit(), 0);
    }
    const std::string dictionary = fileText(home_ / "Documents" / "usr_dict.dat");
    for (const std::string& sentence : learned) {
      EXPECT_NE(dictionary.find(utf16(sentence)), std::string::npos) << sentence << " is lost";
    }
  }
}

// Keyboards learning on both panels, two or three at a time, while pages of the word store are
// damaged at random moments: each word learned is in the live store or in the copies set
// aside, every copy set aside was damaged, is a file of its own and was set aside once, and
// the programs that stay open hold no copy. A word is in more than one copy only as a run of
// stores damaged one after the other: the rows that still read in a copy start the fresh store
// seeded in its place, and that store, damaged in turn, is the next copy.
TEST_F(SharedHomeTest, ADamagedStoreIsSetAsideOnceAndNoWordIsLost) {
  const fs::path store = home_ / "Documents" / "user_word.sqlite";
  std::string said;
  std::mutex saying;
  ASSERT_TRUE(learnWord(kWords[0], true, temporary_.path() / "first", said));
  Terminal open(home_);
  ASSERT_GT(open.pid(), 0);
  std::mt19937 random(20261215);
  std::vector<std::pair<const Word*, bool>> learned;
  size_t next = 1;
  int damages = 0;
  for (int round = 0; next < std::size(kWords); ++round) {
    const size_t programs = 2 + round % 2;
    std::vector<std::thread> runs;
    std::vector<char> typed(programs, 0);
    std::atomic<bool> done{false};
    const unsigned delay = random() % 400;
    std::thread damager([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      if (!done && damagePage(store, random)) ++damages;
    });
    for (size_t p = 0; p < programs && next < std::size(kWords); ++p, ++next) {
      const Word* word = &kWords[next];
      const bool keypad = (round + p) % 2 == 0;
      const fs::path scratch = temporary_.path() / ("run-" + std::to_string(next));
      runs.emplace_back([&, word, keypad, p, scratch] {
        std::string own;
        typed[p] = learnWord(*word, keypad, scratch, own);
        const std::lock_guard hold(saying);
        said += own;
      });
      learned.emplace_back(word, keypad);
    }
    for (auto& run : runs) run.join();
    done = true;
    damager.join();
    for (size_t p = 0; p < runs.size(); ++p) {
      EXPECT_TRUE(typed[p]) << "round " << round << ", program " << p;
    }
    open.type("shiyan");
    open.type("");
  }
  // One start after the last damage: it meets what is left and says so.
  ASSERT_TRUE(learnWord(kWords[0], false, temporary_.path() / "last", said));
  open.type("nihao");
  ASSERT_TRUE(open.waitFor(std::regex("  0  "), 0));
  for (const std::string& file : openFiles(open.pid())) {
    EXPECT_EQ(file.find(".corrupt"), std::string::npos) << file << " is held open";
  }
  EXPECT_EQ(open.quit(), 0);
  std::vector<fs::path> copyFiles = copiesOf(store);
  std::sort(copyFiles.begin(), copyFiles.end(),
            [](const fs::path& a, const fs::path& b) { return copyNumber(a) < copyNumber(b); });
  std::cout << damages << " pages damaged, " << copyFiles.size() << " copies set aside\n";

  // Each copy a damaged file of its own, named in one line of one program.
  const std::vector<SetAside> lines = setAsideLines(said + open.all());
  std::vector<std::string> copies;
  std::vector<bool> rowsKept;
  for (const fs::path& copy : copyFiles) {
    copies.push_back(fileText(copy));
    EXPECT_NE(verdictOf(copy), "ok") << copy << " was sound and set aside";
    const auto named = std::count_if(lines.begin(), lines.end(), [&](const SetAside& l) {
      return l.name == copy.filename().string();
    });
    EXPECT_EQ(named, 1) << copy << " is named in " << named << " lines";
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const SetAside& l) {
      return l.name == copy.filename().string();
    });
    rowsKept.push_back(line != lines.end() && line->rowsKept);
    struct stat status {};
    EXPECT_EQ(::stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u) << copy << " shares its file with another name";
  }
  EXPECT_EQ(lines.size(), copies.size()) << "a set-aside said with no copy left";
  EXPECT_EQ(verdictOf(store), "ok");
  const std::string live = fileText(store);
  for (const auto& [word, keypad] : learned) {
    std::vector<size_t> holding;
    for (size_t i = 0; i < copies.size(); ++i)
      if (copies[i].find(word->hanzi) != std::string::npos) holding.push_back(i);
    if (live.find(word->hanzi) == std::string::npos) {
      EXPECT_FALSE(holding.empty()) << word->hanzi << " is lost";
    }
    if (holding.size() > 1)
      std::cout << word->hanzi << " is in " << holding.size() << " copies one after another\n";
    // In more than one copy only as one run of stores, each seeded with the rows of the
    // one before it.
    for (size_t k = 1; k < holding.size(); ++k) {
      EXPECT_EQ(holding[k], holding[k - 1] + 1)
          << word->hanzi << " is in " << copyFiles[holding[k - 1]].filename() << " and "
          << copyFiles[holding[k]].filename() << " but not in the copies between";
      EXPECT_TRUE(rowsKept[holding[k - 1]])
          << word->hanzi << " is in " << copyFiles[holding[k]].filename() << " though no row of "
          << copyFiles[holding[k - 1]].filename() << " started the store set aside after it";
    }
  }
}

// Every file the program writes, and the temporary each is written through.
struct Written {
  const char* file;       // relative to the home
  const char* temporary;  // beside it; empty when it has none of its own
};
const std::vector<Written>& writtenFiles() {
  static const std::vector<Written> files = {
      {"Documents/user_word.sqlite", "Documents/.user_word.sqlite.seeding"},
      {"Documents/user_word.sqlite-journal", ""},
      {"Documents/user_symbol.sqlite", "Documents/.user_symbol.sqlite.seeding"},
      {"Documents/user_symbol.sqlite-journal", ""},
      {"Documents/usr_dict.dat", "Documents/usr_dict.dat.tmp"},
      {"Documents/.usr_dict.dat.lock", ""},
      {"Documents/dict_pinyin.dat", "Documents/.dict_pinyin.dat.installing"},
      {"Documents/number_frequency.db", "Documents/.number_frequency.db.installing"},
      {"Documents/first_letter_cache", "Documents/.first_letter_cache.installing"},
      {"Documents/Emoji_New.plist", "Documents/Emoji_New.plist.tmp"},
      {"Documents/.Emoji_New.plist.lock", ""},
      {"Documents/EmojiWord_New.plist", "Documents/.EmojiWord_New.plist.installing"},
      {"Library/Preferences/com.pavona.keyboard.plist",
       "Library/Preferences/com.pavona.keyboard.plist.tmp"},
      {"AppGroup/Library/Preferences/group.com.pavona.plist",
       "AppGroup/Library/Preferences/group.com.pavona.plist.tmp"},
  };
  return files;
}

struct LinkCase {
  Written written;
  bool atTemporary;
};

std::vector<LinkCase> linkCases() {
  std::vector<LinkCase> cases;
  for (const Written& w : writtenFiles()) {
    cases.push_back({w, false});
    if (*w.temporary != '\0') cases.push_back({w, true});
  }
  return cases;
}

std::vector<std::string> linesIn(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class LinkedHomeFileTest : public testing::TestWithParam<LinkCase> {
 protected:
  // One home that has learned on both panels and picked an emoji, made once for the table.
  static void SetUpTestSuite() {
    if (releasePavona().empty()) return;
    base_ = new platform::TemporaryHome();
    for (const char* script : kScripts) {
      runShell(quotedArg(releasePavona()) + " sim --home " + quotedArg(base_->path().string()) +
                   " " + script,
               base_->path() / "run");
    }
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static constexpr const char* kScripts[] = {
      "--panel qwerty --script 'shiyan pick:=食盐'",
      "--panel ninekey --script '744926 pick:=食盐 tap:emoji tap:表情 tap:嘿嘿'",
  };
  static constexpr const char* kTexts[] = {"食盐", "食盐😀"};
  static inline platform::TemporaryHome* base_ = nullptr;
};

// A link to a file outside the home, at a file's name or at its temporary's: nothing outside
// the home changes, the keyboard types, and the first start says at most one line about it
// (the link set aside, or removed) while the next says nothing.
TEST_P(LinkedHomeFileTest, NothingOutsideTheHomeChangesAndOneLineSaysWhat) {
  if (releasePavona().empty()) GTEST_SKIP() << "the table runs on the release program";
  const LinkCase c = GetParam();
  platform::TemporaryHome world;
  const fs::path home = world.path() / "home";
  const fs::path outside = world.path() / "outside" / "file";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "outside the home";
  fs::copy(base_->path(), home, fs::copy_options::recursive);
  const fs::path planted = home / (c.atTemporary ? c.written.temporary : c.written.file);
  fs::remove(planted);
  fs::create_symlink(outside, planted);

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "next start");
    std::string said;
    for (size_t i = 0; i < std::size(kScripts); ++i) {
      const auto run = runShell(quotedArg(releasePavona()) + " sim --home " +
                                    quotedArg(home.string()) + " " + kScripts[i],
                                world.path() / "run");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(run.out.starts_with(kTexts[i])) << run.out << run.err;
      said += run.err;
    }
    const auto lines = linesIn(said);
    EXPECT_LE(lines.size(), start == 0 ? 1u : 0u) << said;
    if (start == 0 && !c.atTemporary &&
        std::string(c.written.file) != "Documents/first_letter_cache") {
      EXPECT_EQ(lines.size(), 1u) << "a link at the file's name is said";
    }
    EXPECT_EQ(fileText(outside), "outside the home");
    EXPECT_EQ(fs::directory_iterator(outside.parent_path())->path(), outside);
  }
  // What stands at the name now is the program's own: no link is left there to follow (but
  // at the one file nothing reads or writes once it is installed).
  if (std::string(c.written.file) == "Documents/first_letter_cache") return;
  EXPECT_NE(fs::symlink_status(home / c.written.file).type(), fs::file_type::symlink);
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenFile, LinkedHomeFileTest, testing::ValuesIn(linkCases()),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                           std::string name = fs::path(info.param.written.file).filename().string();
                           name += info.param.atTemporary ? "_temporary" : "_name";
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace shared_home
}  // namespace
}  // namespace pavona
