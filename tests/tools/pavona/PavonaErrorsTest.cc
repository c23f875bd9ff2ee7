// Every fault a person meets on the command line is said in one line, `pavona COMMAND: …`, that
// says what is wrong and what to do, with nothing else printed and one exit status per kind: 2
// for a usage error, 1 for a failure while running; a read-only home that is installed already
// warns once and works. Run on the release program that ./test builds when there is one
// (PAVONA_ERRORS_PROGRAM), else on the test tree's.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/TemporaryHome.h"
#include "tests/tools/ShellRun.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The home folder a case runs with (as $PAVONA_HOME).
enum class Home {
  Fresh,              // not there yet
  File,               // a file in its place
  ReadOnlyEmpty,      // a folder the program may not write into, nothing installed
  ReadOnlyInstalled,  // the same after a run installed the data there
};

struct ErrorCase {
  const char* what;
  Home home;
  std::string environment;  // variables set for the program
  std::string arguments;    // as a shell reads them
  int status;               // the exit status; -1: any but 0
  std::string err;          // all it prints on stderr; {home} stands for the home folder
  std::string out;          // a part of its output
  std::string input = "";   // what it reads on stdin
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.what << ": pavona " << c.arguments;
}

const std::vector<ErrorCase>& errorCases() {
  const std::string another = "; give another with --home DIR\n";
  const std::string isFile = "the home folder {home} is a file, not a folder" + another;
  const std::string readOnly =
      "cannot write into the home folder {home} (Permission denied)" + another;
  const std::string noDisplay =
      "; type with a script:\n  pavona sim --script \"nihao pick:0\"   "
      "(pavona sim --help-script lists the steps)\n";
  static const std::vector<ErrorCase> cases = {
      {"home is a file", Home::File, "", "decode nihao", 1, "pavona decode: " + isFile, ""},
      {"home is a file", Home::File, "", "digits 64426", 1, "pavona digits: " + isFile, ""},
      {"home is a file", Home::File, "", "sim --script 'nihao pick:0'", 1, "pavona sim: " + isFile,
       ""},
      {"home is a file", Home::File, "", "app", 1, "pavona app: " + isFile, ""},
      {"home is a file", Home::File, "", "", 1, "pavona: " + isFile, ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "decode nihao", 1, "pavona decode: " + readOnly,
       ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "sim --script 'nihao pick:0'", 1,
       "pavona sim: " + readOnly, ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "app", 1, "pavona app: " + readOnly, ""},
      {"read-only installed home", Home::ReadOnlyInstalled, "", "sim --script 'nihao pick:0'", 0,
       "pavona sim: the home folder {home} is read-only: learning and settings are off\n",
       "你好\n"},
      {"read-only installed home", Home::ReadOnlyInstalled, "", "app", 0,
       "pavona app: the home folder {home} is read-only: learning and settings are off\n",
       "== (a page without a title)\n"},
      // The window cannot open: the command was right, the machine has no display.
      {"no X server", Home::Fresh, "DISPLAY=:99", "sim", 1,
       "pavona sim: cannot open a window: no display at :99" + noDisplay, ""},
      {"no Wayland server", Home::Fresh, "WAYLAND_DISPLAY=wayland-9", "sim", 1,
       "pavona sim: cannot open a window: no display at wayland-9" + noDisplay, ""},
      {"no candidates asked for", Home::Fresh, "", "decode nihao --top 0", 2,
       "pavona decode: --top: a whole number from 1 is expected, not 0 (pavona decode --help)\n",
       ""},
      // More than any list: all of it.
      {"candidates past every list", Home::Fresh, "", "digits 64426 --top 99999999999999999999999",
       0, "", "  你好  ni'hao\n"},
      {"hanzi to decode", Home::Fresh, "", "decode 你好", 2,
       "pavona decode: \"你好\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n", ""},
      {"no letters to decode", Home::Fresh, "", "decode \"'\"", 2,
       "pavona decode: \"'\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n", ""},
      {"a syllable mark first", Home::Fresh, "", "decode \"'ni'hao\"", 2,
       "pavona decode: \"'ni'hao\" is not pinyin: ' goes between syllables, e.g. ni'hao for 你好\n",
       ""},
      {"letters for digits", Home::Fresh, "", "digits nihao", 2,
       "pavona digits: \"nihao\" is not keypad digits: type the digits 2-9 of the letters (nihao "
       "is 64426)\n",
       ""},
      // 0 and 1 carry no letters.
      {"keys without letters", Home::Fresh, "", "digits 64426 0110", 2,
       "pavona digits: \"0110\" is not keypad digits: type the digits 2-9 of the letters (nihao "
       "is 64426)\n",
       ""},
      {"keys without letters", Home::Fresh, "", "digits 1", 2,
       "pavona digits: \"1\" is not keypad digits: type the digits 2-9 of the letters (nihao is "
       "64426)\n",
       ""},
      // The marks a person types between syllables are shown once.
      {"doubled syllable marks", Home::Fresh, "", "decode \"wo''xiang''\"", 0, "",
       "wo''xiang''  wo'xiang\n  piece  我  wo\n  piece  向  xiang\n"},
      {"an unknown command", Home::Fresh, "", "frobnicate", 2,
       "pavona: \"frobnicate\" is not a command; the commands are decode, digits, shot, sim and "
       "app (pavona --help)\n",
       ""},
      {"no letters", Home::Fresh, "", "decode", 2,
       "pavona decode: no letters given: pinyin letters, one input per argument, e.g. nihao "
       "(pavona decode --help)\n",
       ""},
      {"an empty script", Home::Fresh, "", "sim --script ''", 2,
       "pavona sim: the script is empty: give its steps, e.g. --script \"nihao pick:0\" "
       "(--help-script lists them)\n",
       ""},
      // Read whole before the keyboard starts: nothing runs, nothing is printed.
      {"a script that is not UTF-8", Home::Fresh, "",
       "sim --script 'ni\xff"
       "hao pick:0'",
       2, "pavona sim: the script is not UTF-8 text: byte 0xFF at position 2\n", ""},
      {"a step that finds nothing", Home::Fresh, "", "sim --script 'pick:0'", 1,
       "pavona sim: step at position 0: no candidates are shown\n", ""},
      {"a picture that cannot be written", Home::Fresh, "", "sim --script 'nihao shot:no/end.png'",
       1, "pavona sim: step at position 6: cannot write no/end.png: No such file or directory\n",
       ""},
      {"a picture that cannot be written", Home::Fresh, "",
       "sim --script 'nihao' --shot no/end.png", 1,
       "pavona sim: cannot write no/end.png: No such file or directory\n", ""},
      {"a scene painted where it cannot be written", Home::Fresh, "",
       "shot --scene candidates/bar-words -o no/bar.png", 1,
       "pavona shot: cannot write no/bar.png: No such file or directory\n", ""},
      {"a page painted where it cannot be written", Home::Fresh, "", "app --shot no/page.png", 1,
       "pavona app: cannot write no/page.png: No such file or directory\n", ""},
      // --all paints only the orientation asked for, as only the device and scene asked for.
      {"a gallery of one orientation", Home::Fresh, "",
       "shot --all g --scene candidates/bar-words --device iphone6 --landscape", 0, "",
       "g/index.html: 1 pictures\n"},
      {"a gallery of one orientation", Home::Fresh, "",
       "shot --all g --scene candidates/bar-words --device iphone6 --portrait", 0, "",
       "g/index.html: 1 pictures\n"},
      {"a shot of no scene", Home::Fresh, "", "shot -o x.png", 2,
       "pavona shot: which scene? give --scene NAME (pavona shot --list names them)\n", ""},
      {"a tap on nothing", Home::Fresh, "", "app --tap 没有这个", 1,
       "pavona app: nothing a finger can tap shows \"没有这个\"\n", ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . sim --script 'nihao pick:0'", 2,
       "pavona sim: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . app", 2,
       "pavona app: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"a bundle variable without data", Home::Fresh, "PAVONA_BUNDLE_DIR=/no/such/folder",
       "sim --script nihao", 2,
       "pavona sim: PAVONA_BUNDLE_DIR=/no/such/folder is not a folder of pavona's shipped data (it "
       "has no datfile.zip)\n",
       ""},
      // Lines that are neither pinyin nor a choice are said and change nothing.
      {"interactive input that is not pinyin", Home::Fresh, "", "", 0, "",
       "\"你好\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n\"abc123\" is not "
       "pinyin: "
       "type its letters a-z, e.g. nihao for 你好\nni'hao\n  0  你好\n",
       "你好\nabc123\nnihao\n"},
      {"interactive choice past every list", Home::Fresh, "", "", 0, "",
       "no candidate 99999999999999999999999\n= 你好\n", "nihao\n99999999999999999999999\n0\n"},
      {"the help", Home::Fresh, "", "--help", 0, "", "\nUsage: pavona [OPTIONS] [SUBCOMMAND]\n"},
      {"the help", Home::Fresh, "", "--help", 0, "", "Without a command, pavona is interactive"},
      {"the help", Home::Fresh, "", "--help", 0, "",
       "Exit status: 0 done; 1 a failure while running"},
      {"a command's help", Home::Fresh, "", "decode --help", 0, "",
       "Decode pinyin letters into ranked candidates\nUsage: pavona decode [OPTIONS]"},
  };
  return cases;
}

// Runs the program as a person would, in a folder of its own with a home folder inside it.
class PavonaRun {
 public:
  using Run = testing_support::ShellRun;

  // The prefix that runs the program as an unprivileged user, for the read-only homes: root
  // writes into any folder. Empty when the tests are not run as root.
  static std::string unprivileged() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  }

  // Whether that user can run the program at all (its build may lie in a private folder).
  static bool unprivilegedCanRun() {
    const std::string probe =
        unprivileged() + "'" + std::string(PAVONA_ERRORS_PROGRAM) + "' --version >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
  }

  // Makes the home of a case in `folder` and returns its path.
  static fs::path makeHome(Home kind, const fs::path& folder) {
    const fs::path home = folder / "home";
    switch (kind) {
      case Home::Fresh:
        break;
      case Home::File:
        std::ofstream(home) << "not a folder\n";
        break;
      case Home::ReadOnlyEmpty:
        fs::create_directories(home);
        break;
      case Home::ReadOnlyInstalled:
        run("", "--home '" + home.string() + "' sim --script 'nihao pick:0'", folder, home);
        break;
    }
    if (kind == Home::ReadOnlyEmpty || kind == Home::ReadOnlyInstalled) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        fs::permissions(entry.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      fs::permissions(home, fs::perms::owner_write, fs::perm_options::remove);
    }
    return home;
  }

  // Gives the folder back to its owner, so that it goes with its contents.
  static void makeWritable(const fs::path& home) {
    if (fs::exists(home)) fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
    if (fs::is_directory(home)) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }

  // Runs the program in `folder` with `home` as $PAVONA_HOME, without a display, reading
  // `input` (nothing when empty); a program that hangs is stopped and fails its case.
  static Run run(const std::string& environment, const std::string& arguments,
                 const fs::path& folder, const fs::path& home, const std::string& as = "",
                 const std::string& input = "") {
    const fs::path stdinFile = folder / "input";
    std::ofstream(stdinFile) << input;
    const std::string command = "cd '" + folder.string() +
                                "' && (env -u DISPLAY -u WAYLAND_DISPLAY -u PAVONA_LOG " +
                                "-u PAVONA_BUNDLE_DIR PAVONA_HOME='" + home.string() + "' " +
                                environment + " " + as + "timeout 60 '" + PAVONA_ERRORS_PROGRAM +
                                "' " + arguments + " <'" + stdinFile.string() + "')";
    return testing_support::runShell(command, folder / "run");
  }
};

class PavonaErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(PavonaErrorsTest, EachFaultIsOneLineThatSaysWhatToDo) {
  const ErrorCase& c = GetParam();
  const bool readOnly = c.home == Home::ReadOnlyEmpty || c.home == Home::ReadOnlyInstalled;
  if (readOnly && !PavonaRun::unprivilegedCanRun())
    GTEST_SKIP() << "the program cannot be run unprivileged here, and a read-only home is "
                    "writable to root";
  SCOPED_TRACE(std::string(c.what) + ": pavona " + c.arguments);
  platform::TemporaryHome folder;  // the working folder of the case, the home inside it
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  const fs::path home = PavonaRun::makeHome(c.home, folder.path());
  const PavonaRun::Run result = PavonaRun::run(c.environment, c.arguments, folder.path(), home,
                                               readOnly ? PavonaRun::unprivileged() : "", c.input);
  std::string err = c.err;
  replaceAll(err, "{home}", home.string());
  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_EQ(result.err, err);
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(PAVONA_ERRORS_PROGRAM), std::string::npos) << result.out;
  // A usage error is found before anything runs: nothing is printed but the error.
  if (c.status == 2) {
    EXPECT_EQ(result.out, "");
  }
  PavonaRun::makeWritable(home);
}

std::string caseName(const testing::TestParamInfo<ErrorCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PavonaErrorsTest, testing::ValuesIn(errorCases()), caseName);

// Every command with every kind of argument it cannot take: each is a usage error (2), said
// in one line in the program's own words, `pavona COMMAND: … (pavona COMMAND --help)`, before
// anything runs.
struct Command {
  std::string name;      // empty: the program itself (interactive)
  std::string valid;     // arguments that run it (and would, but for the fault)
  std::string badValue;  // an option given a value it does not take
};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"", "", "--verbose=maybe"},
      {"decode", "nihao", "--top x"},
      {"digits", "64426", "--top 2.5"},
      {"shot", "--scene candidates/bar-words -o bar.png", "--device nokia"},
      {"sim", "--script nihao", "--scale wide"},
      {"app", "", "--wait soon"},
  };
  return all;
}

struct BadArguments {
  const char* what;
  std::string arguments;  // added to the command's valid ones
  std::string says;       // a part of the message
  bool parser = true;     // found by the argument parser (which names the help)
};

TEST(PavonaUsageErrorsTest, EveryCommandRefusesEveryKindOfBadArgumentInOneLine) {
  platform::TemporaryHome folder;
  for (const Command& command : commands()) {
    const std::string prefix = command.name.empty() ? "pavona" : "pavona " + command.name;
    const std::vector<BadArguments> kinds = {
        {"an unknown option", "--frobnicate", "\"--frobnicate\" is not an option"},
        {"an unknown short option", "-q", "\"-q\" is not an option"},
        {"an option without its value", "--home", "--home needs a value"},
        {"an option given twice", "--bundle a --bundle b", "--bundle is given more than once"},
        {"a value it does not take", command.badValue,
         "\"" + command.badValue.substr(command.badValue.find_first_of(" =") + 1) + "\""},
        {"a bundle without the data", "--bundle .",
         "--bundle . is not a folder of pavona's "
         "shipped data",
         false},
        {"another command after it", command.name.empty() ? "frobnicate" : "sim",
         command.name.empty() ? "is not a command" : "is not an option or argument"},
    };
    for (const BadArguments& kind : kinds) {
      // decode and digits take any word as input, and decode reads "sim" as pinyin.
      if (std::string(kind.what) == "another command after it" &&
          (command.name == "decode" || command.name == "digits"))
        continue;
      const std::string arguments = command.name + " " + command.valid + " " + kind.arguments;
      SCOPED_TRACE(std::string(kind.what) + ": pavona " + arguments);
      const PavonaRun::Run run =
          PavonaRun::run("", arguments, folder.path(), folder.path() / "home");
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with(prefix + ": ")) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_NE(run.err.find(kind.says), std::string::npos) << run.err;
      if (kind.parser) {
        EXPECT_TRUE(run.err.ends_with(" (" + prefix + " --help)\n")) << run.err;
      }
      // The parser's own wording stays out.
      for (const char* theirs :
           {"The following", "At Most", "required but", "Could not", " not in {"})
        EXPECT_EQ(run.err.find(theirs), std::string::npos) << run.err;
    }
    // $PAVONA_BUNDLE_DIR gets the check --bundle gets.
    const PavonaRun::Run run =
        PavonaRun::run("PAVONA_BUNDLE_DIR=/no/such/folder", command.name + " " + command.valid,
                       folder.path(), folder.path() / "home");
    EXPECT_EQ(run.status, 2) << command.name << ": " << run.err;
    EXPECT_EQ(run.err, prefix +
                           ": PAVONA_BUNDLE_DIR=/no/such/folder is not a folder of pavona's "
                           "shipped data (it has no datfile.zip)\n");
  }
}

// Each command's help lists the options every command takes, and ends with its own text: what
// the program as a whole does without a command belongs to the program's help alone.
TEST(PavonaUsageErrorsTest, EachCommandsHelpListsTheCommonOptionsAndNotTheProgramsFooter) {
  platform::TemporaryHome folder;
  for (const Command& command : commands()) {
    const PavonaRun::Run run =
        PavonaRun::run("", command.name + " --help", folder.path(), folder.path() / "home");
    SCOPED_TRACE(command.name);
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"\n  --home", "\n  --bundle TEXT ", "\n  -v,--verbose "})
      EXPECT_NE(run.out.find(option), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Exit status") != std::string::npos, command.name.empty()) << run.out;
    EXPECT_EQ(run.out.find("Without a command") != std::string::npos, command.name.empty())
        << run.out;
  }
}

}  // namespace
}  // namespace pavona
