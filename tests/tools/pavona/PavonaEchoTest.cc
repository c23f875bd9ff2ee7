// Whatever a person hands the program (an argument, a file name, a variable, a typed line, a
// script step), it shows back as one plain line: control characters, an escape sequence, a
// newline, bytes that are not UTF-8 and random bytes come back escaped, never as themselves.
// Run on the release program that ./test builds when there is one, else on the test tree's.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TemporaryHome.h"
#include "tests/tools/HostileText.h"
#include "tests/tools/ShellRun.h"

extern char** environ;

namespace pavona {
namespace {

namespace fs = std::filesystem;
using testing_support::HostileText;
using testing_support::hostileTexts;
using testing_support::whyNotPlainLines;

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `folder` with these arguments as they are (no shell reads them), the
// variable `variable` set to `value` when named, `input` on stdin, and no display.
Output runProgram(const fs::path& folder, const std::vector<std::string>& arguments,
                  const std::string& variable, const std::string& value, const std::string& input) {
  const fs::path in = folder / "input", out = folder / "out", err = folder / "err";
  std::ofstream(in, std::ios::binary) << input;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view pair(*entry);
    const std::string_view name = pair.substr(0, pair.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "PAVONA_LOG" ||
        name == "PAVONA_BUNDLE_DIR" || name == "PAVONA_HOME")
      continue;
    environment.emplace_back(pair);
  }
  environment.push_back("PAVONA_HOME=" + (folder / "home").string());
  if (!variable.empty()) environment.push_back(variable + "=" + value);
  std::vector<std::string> command = {"timeout", "60", PAVONA_ERRORS_PROGRAM};
  command.insert(command.end(), arguments.begin(), arguments.end());
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(command), envp = pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Output run;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = testing_support::fileText(out);
  run.err = testing_support::fileText(err);
  return run;
}

enum class Stream { Out, Err };

// A place where the program shows back what it was given: `{}` in the arguments, the value of
// a variable, or a line on stdin.
struct Echo {
  const char* what;
  std::vector<std::string> arguments;  // "{}" stands for the text, within an argument too
  std::string variable;                // the text is this variable's value
  bool typed = false;                  // the text is a line typed on stdin
  int status;                          // the exit status; -1: any but 0
  Stream stream;                       // where the text shows, in one line of its own
  bool split = false;                  // read in pieces (a script's steps, typed lines)
};

void PrintTo(const Echo& echo, std::ostream* out) { *out << echo.what; }

const std::vector<Echo>& echoes() {
  static const std::vector<Echo> all = {
      {"pinyin to decode", {"decode", "{}"}, "", false, 2, Stream::Err},
      {"digits to decode", {"digits", "{}"}, "", false, 2, Stream::Err},
      {"a command", {"{}"}, "", false, 2, Stream::Err},
      {"an argument a command does not take", {"app", "{}"}, "", false, 2, Stream::Err},
      {"a count", {"decode", "nihao", "--top", "{}"}, "", false, 2, Stream::Err},
      {"a device", {"shot", "--device", "{}"}, "", false, 2, Stream::Err},
      {"a scene", {"shot", "--scene", "{}"}, "", false, 2, Stream::Err},
      {"a bundle folder", {"--bundle", "{}", "decode", "nihao"}, "", false, 2, Stream::Err},
      {"a bundle folder's variable",
       {"decode", "nihao"},
       "PAVONA_BUNDLE_DIR",
       false,
       2,
       Stream::Err},
      {"a log level's variable", {"decode", "nihao"}, "PAVONA_LOG", false, 0, Stream::Err},
      {"a home folder inside a file",
       {"--home", "file/{}", "decode", "nihao"},
       "",
       false,
       1,
       Stream::Err},
      // The end state painted after the steps: the keyboard's text is printed too.
      {"a picture file",
       {"sim", "--script", "nihao", "--shot", "no/{}"},
       "",
       false,
       1,
       Stream::Err},
      {"a key a step taps", {"sim", "--script", "tap:{}"}, "", false, -1, Stream::Err, true},
      {"a step that does not read",
       {"sim", "--script", "wait:{}"},
       "",
       false,
       2,
       Stream::Err,
       true},
      // What the app shows is printed before the tap.
      {"a text to tap", {"app", "--tap", "{}"}, "", false, 1, Stream::Err},
      // A line that is not pinyin is said on stdout; the lines of a text with newlines are
      // read one by one, and pinyin among them shows its words.
      {"a typed line", {}, "", true, 0, Stream::Out, true},
  };
  return all;
}

std::string withText(std::string argument, const std::string& text) {
  const auto at = argument.find("{}");
  if (at != std::string::npos) argument.replace(at, 2, text);
  return argument;
}

class PavonaEchoTest : public testing::TestWithParam<Echo> {};

TEST_P(PavonaEchoTest, WhatAPersonGaveComesBackAsOnePlainLine) {
  const Echo& echo = GetParam();
  platform::TemporaryHome folder;
  std::ofstream(folder.path() / "file") << "not a folder\n";
  for (const HostileText& hostile : hostileTexts()) {
    SCOPED_TRACE(std::string(echo.what) + ", " + hostile.what);
    std::vector<std::string> arguments;
    for (const std::string& argument : echo.arguments)
      arguments.push_back(withText(argument, hostile.text));
    const Output run = runProgram(folder.path(), arguments, echo.variable, hostile.text,
                                  echo.typed ? hostile.text + "\n" : "");
    if (echo.status < 0) {
      EXPECT_NE(run.status, 0) << run.err;
    } else {
      EXPECT_EQ(run.status, echo.status) << run.err;
    }
    EXPECT_EQ(whyNotPlainLines(run.out), "");
    EXPECT_EQ(whyNotPlainLines(run.err), "");
    const std::string& shown = echo.stream == Stream::Out ? run.out : run.err;
    // A script or typed text is read in pieces; a script that is not UTF-8 is refused whole,
    // naming the first byte that is not.
    const bool whole = !echo.split || (hostile.text.find_first_of(" \t\n") == std::string::npos &&
                                       (echo.typed || platform::Utf::isValidUtf8(hostile.text)));
    if (whole) {
      EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
      if (!hostile.shows.empty()) {
        EXPECT_NE(shown.find(hostile.shows), std::string::npos) << shown;
      }
    }
  }
}

std::string echoName(const testing::TestParamInfo<Echo>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Echoes, PavonaEchoTest, testing::ValuesIn(echoes()), echoName);

// 20 KB of random bytes typed into the interactive mode come back as lines of text, each
// saying one line it could not take.
TEST(PavonaEchoTest, RandomBytesTypedComeBackAsPlainLines) {
  platform::TemporaryHome folder;
  const std::string bytes = testing_support::randomBytes(20 * 1024, true);
  const Output run = runProgram(folder.path(), {}, "", "", bytes);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(whyNotPlainLines(run.out), "");
  EXPECT_EQ(whyNotPlainLines(run.err), "");
  const auto lines = std::count(run.out.begin(), run.out.end(), '\n');
  EXPECT_LE(lines, std::count(bytes.begin(), bytes.end(), '\n') + 1) << run.out;
  // Each is cut short: the lines together are far less than what was typed.
  EXPECT_LT(run.out.size(), 200 * static_cast<std::size_t>(lines) + 1) << run.out;
}

}  // namespace
}  // namespace pavona
