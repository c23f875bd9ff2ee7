// Types on the real keyboard as a person would: `pavona sim --script` in its own process, on
// the shipped data, in a home folder of the test's own, and reads what reached the host field.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TemporaryHome.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

struct SimRun {
  int status = -1;
  std::string text;  // the host field (the first line the simulator prints)
  std::string output;
};

// Single quotes for the shell; the scripts here hold none.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

SimRun runSim(const std::filesystem::path& home, const std::string& panel,
              const std::string& script) {
  const std::string command = std::string(PAVONA_PROGRAM) + " sim --home " + quoted(home.string()) +
                              " --panel " + panel + " --script " + quoted(script) + " 2>&1";
  SimRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  run.status = pclose(pipe);
  run.text = run.output.substr(0, run.output.find('\n'));
  return run;
}

// Common hanzi all lie in the basic plane, one UTF-16 unit each.
bool allHanzi(const std::string& text) {
  for (char16_t c : platform::Utf::toUtf16(text)) {
    if (c < 0x3400 || c > 0x9FFF) return false;
  }
  return true;
}

class KeyboardEndToEndTest : public testing::Test {
 protected:
  platform::TemporaryHome home_;
};

TEST_F(KeyboardEndToEndTest, TypingAndChoosingCommitsTheWords) {
  struct Case {
    const char* panel;
    const char* script;
    const char* committed;
  };
  for (const Case& c : std::vector<Case>{
           {"qwerty", "nihao pick:0", "你好"},
           {"qwerty", "woshizhongguoren pick:0", "我是中国人"},
           {"qwerty", "nihao pick:=你 pick:=好", "你好"},  // a partial choice, then the rest
           {"ninekey", "64426 pick:0", "你好"},
           {"ninekey", "64426 pick:=你 pick:=好", "你好"},
       }) {
    SCOPED_TRACE(std::string(c.panel) + ": " + c.script);
    SimRun run = runSim(home_.path(), c.panel, c.script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.text, c.committed) << run.output;
  }
}

TEST_F(KeyboardEndToEndTest, APhraseLongerThanTheEngineDecodesCommitsWholeThroughTwoChoices) {
  // Twelve syllables: the engine decodes nine at a time; the letters after them wait as the
  // next composition and are committed by the second choice.
  SimRun run = runSim(home_.path(), "qwerty", "jintiantianqihenhaowomenquchuwanba pick:0 pick:0");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(platform::Utf::utf16Length(run.text), 12u) << run.text;
  EXPECT_TRUE(allHanzi(run.text)) << run.text;
}

TEST_F(KeyboardEndToEndTest, AWordChosenInOneRunComesFirstInTheNext) {
  SimRun first = runSim(home_.path(), "qwerty", "nihao pick:3");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_FALSE(first.text.empty());
  ASSERT_NE(first.text, "你好");
  SimRun next = runSim(home_.path(), "qwerty", "nihao pick:0");
  EXPECT_EQ(next.text.substr(0, first.text.size()), first.text) << next.output;
}

TEST_F(KeyboardEndToEndTest, AScriptErrorNamesTheStepAndFails) {
  SimRun run = runSim(home_.path(), "qwerty", "nihao tap:nosuchkey");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("nosuchkey"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("position 6"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace pavona
