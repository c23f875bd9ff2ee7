// Every fault a person meets on the command line is said in one line, `pavona COMMAND: …`, that
// says what is wrong and what to do, with a non-zero exit and nothing else printed; a read-only
// home that is installed already warns once and works. Run on the release program that ./test
// builds when there is one (PAVONA_ERRORS_PROGRAM), else on the test tree's.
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
};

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
      {"no X server", Home::Fresh, "DISPLAY=:99", "sim", 2,
       "pavona sim: cannot open a window: no display at :99" + noDisplay, ""},
      {"no Wayland server", Home::Fresh, "WAYLAND_DISPLAY=wayland-9", "sim", 2,
       "pavona sim: cannot open a window: no display at wayland-9" + noDisplay, ""},
      {"no candidates asked for", Home::Fresh, "", "decode nihao --top 0", -1,
       "pavona decode: --top: a whole number from 1 is expected (pavona decode --help)\n", ""},
      {"hanzi to decode", Home::Fresh, "", "decode 你好", 2,
       "pavona decode: \"你好\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n", ""},
      {"letters for digits", Home::Fresh, "", "digits nihao", 2,
       "pavona digits: \"nihao\" is not keypad digits: type the digits 2-9 of the letters (nihao "
       "is 64426)\n",
       ""},
      {"an empty script", Home::Fresh, "", "sim --script ''", 2,
       "pavona sim: the script is empty: give its steps, e.g. --script \"nihao pick:0\" "
       "(--help-script lists them)\n",
       ""},
      {"a script that is not UTF-8", Home::Fresh, "",
       "sim --script 'ni\xff"
       "hao pick:0'",
       2, "pavona sim: the script is not UTF-8 text: byte 0xFF at position 2\n", ""},
      {"a picture that cannot be written", Home::Fresh, "", "sim --script 'nihao shot:no/end.png'",
       2, "pavona sim: step at position 6: cannot write no/end.png: No such file or directory\n",
       ""},
      {"a scene painted where it cannot be written", Home::Fresh, "",
       "shot --scene candidates/bar-words -o no/bar.png", 1,
       "pavona shot: cannot write no/bar.png: No such file or directory\n", ""},
      {"a shot of no scene", Home::Fresh, "", "shot -o x.png", 2,
       "pavona shot: which scene? give --scene NAME (pavona shot --list names them)\n", ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . sim --script 'nihao pick:0'", 2,
       "pavona sim: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . app", 2,
       "pavona app: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"the help", Home::Fresh, "", "--help", 0, "", "\nUsage: pavona [OPTIONS] [SUBCOMMAND]\n"},
      {"the help", Home::Fresh, "", "--help", 0, "", "Without a command, pavona is interactive"},
      {"a command's help", Home::Fresh, "", "decode --help", 0, "",
       "Decode pinyin letters into ranked candidates\nUsage: pavona decode [OPTIONS]"},
  };
  return cases;
}

class PavonaErrorsTest : public testing::Test {
 protected:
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
  fs::path makeHome(Home kind, const fs::path& folder) {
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

  using Run = testing_support::ShellRun;

  // Runs the program in `folder` with `home` as $PAVONA_HOME, without a display or input; a
  // program that hangs is stopped and fails its case.
  Run run(const std::string& environment, const std::string& arguments, const fs::path& folder,
          const fs::path& home, const std::string& as = "") {
    const std::string command =
        "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u PAVONA_LOG " +
        "-u PAVONA_BUNDLE_DIR PAVONA_HOME='" + home.string() + "' " + environment + " " + as +
        "timeout 60 '" + PAVONA_ERRORS_PROGRAM + "' " + arguments;
    return testing_support::runShell(command, folder / "run");
  }
};

TEST_F(PavonaErrorsTest, EachFaultIsOneLineThatSaysWhatToDo) {
  const bool canDropRights = unprivilegedCanRun();
  for (const ErrorCase& c : errorCases()) {
    const bool readOnly = c.home == Home::ReadOnlyEmpty || c.home == Home::ReadOnlyInstalled;
    if (readOnly && !canDropRights) {
      std::cout << "not run (the program cannot be run unprivileged here): " << c.what << ": "
                << c.arguments << "\n";
      continue;
    }
    SCOPED_TRACE(std::string(c.what) + ": pavona " + c.arguments);
    platform::TemporaryHome folder;  // the working folder of the case, the home inside it
    fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    const fs::path home = makeHome(c.home, folder.path());
    const Run result =
        run(c.environment, c.arguments, folder.path(), home, readOnly ? unprivileged() : "");
    std::string err = c.err;
    replaceAll(err, "{home}", home.string());
    if (c.status < 0) {
      EXPECT_NE(result.status, 0) << result.err;
    } else {
      EXPECT_EQ(result.status, c.status) << result.err;
    }
    EXPECT_EQ(result.err, err);
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(PAVONA_ERRORS_PROGRAM), std::string::npos) << result.out;
    // The temporary folder goes with its contents.
    if (fs::exists(home)) fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
    if (fs::is_directory(home)) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

}  // namespace
}  // namespace pavona
