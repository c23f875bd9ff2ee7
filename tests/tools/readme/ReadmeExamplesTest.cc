// A newcomer follows the READMEs: each command line of their examples (README.md's, then
// platform/README.md's) is run as written, with `./run` standing for the pavona program it
// builds and `build/release`, `build/test` for the release and test trees, in a fresh home
// folder and a fresh working folder, without a display, and must do what the README says, with
// nothing on the terminal but its results. A line that needs one before it, as a reader runs
// them top to bottom, runs after that one in the same home; the lines a test cannot run are
// skipped, each with why.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/TemporaryHome.h"
#include "tests/tools/ShellRun.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;

using testing_support::fileText;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

constexpr std::string_view kRun = "./run";
constexpr std::string_view kReleaseTree = "build/release/";
constexpr std::string_view kTestTree = "build/test";
// Lines of each development set the accuracy benchmark measures here.
constexpr std::string_view kAccuracySample = "100";

// The command lines of a README's examples, in its order: its indented lines and the lines of
// its fenced blocks (a line ending in a backslash joined with the next), without the comment
// after them. A block of C++ holds no command lines (tests/keyboard/host/TestingAPanelTest.cc
// checks platform/README.md's).
std::vector<std::string> commandLines(const fs::path& readme) {
  std::vector<std::string> commands;
  std::ifstream in(readme);
  std::string line, pending;
  bool fenced = false, cpp = false;
  while (std::getline(in, line)) {
    if (line.starts_with("```")) {
      fenced = !fenced;
      cpp = fenced && line.substr(3).starts_with("cpp");
      continue;
    }
    if (fenced ? cpp : !line.starts_with("    ")) continue;
    const auto start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    std::string command = pending + line.substr(start);
    pending.clear();
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (command[i] == '"') quoted = !quoted;
      if (!quoted && command[i] == '#' && (i == 0 || command[i - 1] == ' ')) {
        command.resize(i);
        break;
      }
    }
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (command.ends_with('\\')) {
      command.back() = ' ';
      pending = command;
      continue;
    }
    if (!command.empty()) commands.push_back(command);
  }
  return commands;
}

std::vector<std::string> readmeExamples() {
  std::vector<std::string> examples = commandLines(PAVONA_README);
  for (std::string& command : commandLines(PAVONA_PLATFORM_README)) examples.push_back(command);
  return examples;
}

struct ExampleRun {
  int status = -1;
  std::string out;
  std::string err;
  fs::path folder;  // where it ran
};

using Check = std::function<void(const ExampleRun&)>;

struct Example {
  std::string command;
  Check check;               // what it must do; none for a line skipped
  std::string skipped = {};  // why a test does not run it
  std::string after = {};    // the line a reader has run before it, in the same home
};

// What the READMEs say each command line does, in their order. A line missing here, or out of
// order, fails TheTableHasEveryCommandLineInOrder: a new line comes with what it must print.
const std::vector<Example>& expectations() {
  static const std::vector<Example> table = {
      {"./run [ARGS]", nullptr, "the form of the command, not an example"},
      {"./test", nullptr, "it builds both trees and runs every test, this one among them"},
      {"./run decode nihao",
       [](const ExampleRun& r) {
         // The typed letters and their spelling, then the candidates, the whole sentence first.
         EXPECT_TRUE(r.out.starts_with("nihao  ni'hao\n  0  你好\n")) << r.out;
       }},
      {"./run digits 64426 --top 5",
       [](const ExampleRun& r) {
         EXPECT_TRUE(r.out.starts_with("64426\n")) << r.out;
         EXPECT_TRUE(contains(r.out, "  你好  ni'hao\n")) << r.out;
         EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
       }},
      {"./run decode nihao --json",
       [](const ExampleRun& r) {
         auto json = nlohmann::json::parse(r.out, nullptr, false);
         ASSERT_FALSE(json.is_discarded()) << r.out;
         EXPECT_EQ(json[0]["input"], "nihao");
         EXPECT_EQ(json[0]["candidates"][0]["text"], "你好");
       }},
      // Interactive; its input here is empty, so it ends at once.
      {"./run", [](const ExampleRun& r) { EXPECT_EQ(r.out, ""); }},
      {"ctest --test-dir build/test -R ^LifetimeTest --output-on-failure",
       [](const ExampleRun& r) {
         EXPECT_TRUE(contains(r.out, "LifetimeTest.")) << r.out;
         EXPECT_TRUE(contains(r.out, "100% tests passed")) << r.out;
       }},
      {"cmake --build build/release --parallel \"$(nproc)\" --target benchmarks", nullptr,
       "a build of minutes on a fresh tree; ./test builds the benchmarks before the tests run"},
      {"build/release/bench/engine_accuracy",
       [](const ExampleRun& r) {
         // The figures of every development set, each read from the repository (here a
         // sample of each, spread over the whole set: the whole run takes minutes on a busy
         // machine).
         for (const char* set : {"phrases (26-key) ", "words (26-key) ", "words (nine-key) "}) {
           const auto line = r.out.find(std::string("\n") + set);
           ASSERT_NE(line, std::string::npos) << set << "\n" << r.out;
           const std::string figures = r.out.substr(line + 1, r.out.find('\n', line + 1) - line);
           EXPECT_TRUE(contains(figures, " n=" + std::string(kAccuracySample) + " ") &&
                       contains(figures, "top-1"))
               << figures;
         }
       }},
      {"./run sim",
       [](const ExampleRun& r) {
         // No display here: it says so and shows the script form.
         EXPECT_EQ(r.status, 1);
         EXPECT_TRUE(contains(r.err, "cannot open a window")) << r.err;
         EXPECT_TRUE(contains(r.err, "--script \"nihao pick:0\"")) << r.err;
       }},
      {"./run sim --script \"nihao pick:0\"",
       [](const ExampleRun& r) { EXPECT_EQ(r.out, "你好\n"); }},
      {"./run sim --panel ninekey --script \"64426 pick:=你 pick:=好\" --shot end.png",
       [](const ExampleRun& r) {
         EXPECT_EQ(r.out, "你好\n");
         EXPECT_TRUE(fileText(r.folder / "end.png").starts_with("\x89PNG"));
       }},
      {"./run app --tap 开启青岚输入法",
       [](const ExampleRun& r) {
         // The welcome's first picture, read by its words, the tap, then the settings table
         // with its rows.
         EXPECT_TRUE(
             r.out.starts_with("== (a page without a title)\n  拼音输入，又快又准。"
                               "整句联想，越用越懂你\n  … more to the right\n"))
             << r.out;
         const auto tap = r.out.find("> tap 开启青岚输入法\n== 青岚输入法\n");
         ASSERT_NE(tap, std::string::npos) << r.out;
         EXPECT_NE(r.out.find("  · 关于\n", tap), std::string::npos) << r.out;
       }},
      {"./run app --test-page",
       [](const ExampleRun& r) {
         // The page and its keyboard's keys, under the contacts offer a first appearance makes.
         EXPECT_TRUE(r.out.starts_with("== 喵喵喵\n")) << r.out;
         EXPECT_TRUE(contains(r.out, "  [ABC]\n  [DEF]\n  [backspace]\n")) << r.out;
         EXPECT_TRUE(contains(r.out, "  alert: 导入通讯录词库: ")) << r.out;
       },
       "", "./run app --tap 开启青岚输入法"},
      {"./run shot --list",
       [](const ExampleRun& r) {
         EXPECT_TRUE(contains(r.out, "candidates/bar-words\t")) << r.out;
       }},
      {"./run shot --scene candidates/bar-words -o bar.png",
       [](const ExampleRun& r) {
         EXPECT_EQ(r.out, "bar.png\n");
         EXPECT_TRUE(fileText(r.folder / "bar.png").starts_with("\x89PNG"));
       }},
      {"./run shot --all gallery",
       [](const ExampleRun& r) {
         EXPECT_TRUE(r.out.starts_with("gallery/index.html: ")) << r.out;
         EXPECT_FALSE(contains(r.out, "failed")) << r.out;
         EXPECT_TRUE(contains(fileText(r.folder / "gallery" / "index.html"), "<img")) << r.out;
       }},
  };
  return table;
}

// `command` with `./run` standing for the program and `build/release`, `build/test` for the
// trees, wherever it runs: each word that names one of them names it whole.
std::string asWritten(const std::string& command) {
  const std::vector<std::pair<std::string, std::string>> trees = {
      {std::string(kReleaseTree), std::string(PAVONA_RELEASE_TREE) + "/"},
      {std::string(kTestTree), std::string(PAVONA_TEST_TREE)}};
  std::string shell;
  std::size_t start = 0;
  while (start <= command.size()) {
    std::size_t end = command.find(' ', start);
    if (end == std::string::npos) end = command.size();
    std::string word = command.substr(start, end - start);
    if (start == 0 && word == kRun) word = "'" + std::string(PAVONA_PROGRAM) + "'";
    for (const auto& [tree, path] : trees) {
      if (word.starts_with(tree)) word = "'" + path + "'" + word.substr(tree.size());
    }
    shell += (start == 0 ? "" : " ") + word;
    start = end + 1;
  }
  return shell;
}

// Runs `command` as written, in `folder`, with `home` as the home folder, no display and no
// input.
ExampleRun runExample(const std::string& command, const fs::path& folder, const fs::path& home) {
  const std::string shell = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            "-u PAVONA_LOG LSAN_OPTIONS=print_suppressions=0 PAVONA_HOME='" +
                            home.string() + "' " + asWritten(command);
  const testing_support::ShellRun shellRun = testing_support::runShell(shell, home);
  ExampleRun run;
  run.status = shellRun.status;
  run.out = shellRun.out;
  run.err = shellRun.err;
  run.folder = folder;
  return run;
}

const Example* expectationOf(const std::string& command) {
  for (const Example& example : expectations()) {
    if (example.command == command) return &example;
  }
  return nullptr;
}

class ReadmeExampleTest : public testing::TestWithParam<std::string> {};

TEST_P(ReadmeExampleTest, DoesWhatTheReadmeSaysAndPrintsNothingElse) {
  const std::string& command = GetParam();
  const Example* example = expectationOf(command);
  ASSERT_NE(example, nullptr) << "a README shows `" << command
                              << "`: add what it prints to this test's table";
  if (!example->check) GTEST_SKIP() << example->skipped;
  if (command.starts_with(kReleaseTree) && std::string_view(PAVONA_RELEASE_TREE).empty())
    GTEST_SKIP() << "no release tree (PAVONA_RELEASE_PROGRAM) to run it from";
  platform::TemporaryHome home;  // the folder it works in
  const fs::path pavonaHome = home.path() / "home";
  if (!example->after.empty()) {
    const ExampleRun before = runExample(example->after, home.path(), pavonaHome);
    ASSERT_EQ(before.status, 0) << example->after << "\n" << before.err;
  }
  // The whole gallery takes minutes in the test build, and the gallery test paints it device
  // by device; here the same command paints one scene of it. The accuracy benchmark measures
  // a sample of each set.
  std::string asRun = command;
  if (command == "./run shot --all gallery") asRun += " --scene demo/keyboard";
  if (command == "build/release/bench/engine_accuracy")
    asRun += " --sample " + std::string(kAccuracySample);
  ExampleRun run = runExample(asRun, home.path(), pavonaHome);
  example->check(run);
  if (command != "./run sim") {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the terminal shows only results";
  }
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = std::to_string(info.index);
  const std::string& command = info.param;
  for (char c : command.substr(command.starts_with(kRun) ? kRun.size() : 0)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    if (c == ' ' && name.back() != '_') name += '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleTest, testing::ValuesIn(readmeExamples()), testName);

TEST(ReadmeExamplesTest, TheTableHasEveryCommandLineInOrder) {
  // A README that could not be read must not pass as one without examples.
  const std::vector<std::string> lines = readmeExamples();
  EXPECT_GE(lines.size(), 10u);
  std::vector<std::string> table;
  for (const Example& example : expectations()) table.push_back(example.command);
  EXPECT_EQ(table, lines) << "the table lists the READMEs' command lines as a reader meets them";
  for (const Example& example : expectations()) {
    EXPECT_NE(!example.check, example.skipped.empty()) << example.command;
  }
}

}  // namespace
}  // namespace pavona
