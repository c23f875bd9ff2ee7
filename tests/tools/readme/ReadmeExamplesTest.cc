// A newcomer follows the README: each `./run ...` or `build/release/...` line of its examples is
// run as written, with `./run` standing for the pavona program it builds and `build/release` for
// the release tree, in a fresh home folder and a fresh working folder, without a display, and
// must do what the README says, with nothing on the terminal but its results.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// The example lines: indented lines of the README that start with "./run" or run a program of
// the release tree, without the comment after them.
std::vector<std::string> readmeExamples() {
  std::vector<std::string> examples;
  std::ifstream in(PAVONA_README);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("    ")) continue;
    std::string command = line.substr(line.find_first_not_of(' '));
    if (!command.starts_with(kRun) && !command.starts_with(kReleaseTree)) continue;
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (command[i] == '"') quoted = !quoted;
      if (!quoted && command[i] == '#' && i > 0 && command[i - 1] == ' ') {
        command.resize(i);
        break;
      }
    }
    while (!command.empty() && command.back() == ' ') command.pop_back();
    examples.push_back(command);
  }
  return examples;
}

struct ExampleRun {
  int status = -1;
  std::string out;
  std::string err;
  fs::path folder;  // where it ran
};

using Check = std::function<void(const ExampleRun&)>;

// What the README says each example does. An example missing here fails its test: a new
// line in the README comes with what it must print.
const std::map<std::string, Check>& expectations() {
  static const std::map<std::string, Check> table = {
      {"./run [ARGS]", nullptr},  // the form of the command, not an example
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
      {"./run shot --list",
       [](const ExampleRun& r) {
         EXPECT_TRUE(contains(r.out, "candidates/bar-words\t")) << r.out;
       }},
      {"./run shot --scene candidates/bar-words -o bar.png",
       [](const ExampleRun& r) {
         EXPECT_EQ(r.out, "bar.png\n");
         EXPECT_TRUE(fileText(r.folder / "bar.png").starts_with("\x89PNG"));
       }},
      {"build/release/bench/engine_accuracy",
       [](const ExampleRun& r) {
         // The figures of every development set, each set read whole from the repository.
         for (const char* set : {"phrases (26-key) ", "words (26-key) ", "words (nine-key) "}) {
           const auto line = r.out.find(std::string("\n") + set);
           ASSERT_NE(line, std::string::npos) << set << "\n" << r.out;
           const std::string figures = r.out.substr(line + 1, r.out.find('\n', line + 1) - line);
           EXPECT_TRUE(contains(figures, " n=2000 ") && contains(figures, "top-1")) << figures;
         }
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

// Runs `command` with `./run` standing for the program and `build/release/` for the release
// tree, in `folder`, with `home` as the home folder, no display and no input.
ExampleRun runExample(const std::string& command, const fs::path& folder, const fs::path& home) {
  const std::string program =
      command.starts_with(kRun)
          ? "'" + std::string(PAVONA_PROGRAM) + "'" + command.substr(kRun.size())
          : "'" + std::string(PAVONA_RELEASE_TREE) + "/" + command.substr(kReleaseTree.size()) +
                "'";
  const std::string shell = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            "-u PAVONA_LOG LSAN_OPTIONS=print_suppressions=0 PAVONA_HOME='" +
                            home.string() + "' " + program;
  const testing_support::ShellRun shellRun = testing_support::runShell(shell, home);
  ExampleRun run;
  run.status = shellRun.status;
  run.out = shellRun.out;
  run.err = shellRun.err;
  run.folder = folder;
  return run;
}

class ReadmeExampleTest : public testing::TestWithParam<std::string> {};

TEST_P(ReadmeExampleTest, DoesWhatTheReadmeSaysAndPrintsNothingElse) {
  const std::string& command = GetParam();
  auto it = expectations().find(command);
  ASSERT_NE(it, expectations().end())
      << "the README shows `" << command << "`: add what it prints to this test's table";
  if (!it->second) GTEST_SKIP() << "not an example";
  if (command.starts_with(kReleaseTree) && std::string_view(PAVONA_RELEASE_TREE).empty())
    GTEST_SKIP() << "no release tree (PAVONA_RELEASE_PROGRAM) to run it from";
  platform::TemporaryHome home;  // the folder it works in
  const fs::path pavonaHome = home.path() / "home";
  // The whole gallery takes minutes in the test build, and the gallery test paints it device
  // by device; here the same command paints one scene of it.
  const std::string asRun =
      command == "./run shot --all gallery" ? command + " --scene demo/keyboard" : command;
  ExampleRun run = runExample(asRun, home.path(), pavonaHome);
  it->second(run);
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

TEST(ReadmeExamplesTest, TheReadmeHasExamples) {
  // A README that could not be read must not pass as one without examples.
  EXPECT_GE(readmeExamples().size(), 10u);
}

}  // namespace
}  // namespace pavona
