// A keyboard that goes while its start runs: torn down after each step of its start in turn
// and at random moments, and the next keyboard started in the same process on the same home.
// Nothing the first one queued may touch the home after it went: no crash, no error line, the
// data installed once, and the next keyboard types on both panels.
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/LogCapture.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "platform/StepSequence.h"
#include "platform/TemporaryHome.h"
#include "tests/tools/sim/ShippedKeyboard.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/SimKeyboard.h"

namespace pavona::sim {
namespace {

namespace fs = std::filesystem;
using platform::DeviceProfile;
using platform::RunLoop;

// The installed system dictionary as a file: which one it is, or nothing.
std::optional<ino_t> dictionaryFile() {
  struct stat info {};
  const fs::path file = platform::FileManager::documentsDirectory() / "dict_pinyin.dat";
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return info.st_ino;
}

std::vector<std::string> installTemporaries() {
  std::vector<std::string> found;
  for (const std::string& name :
       platform::FileManager::contentsOfDirectory(platform::FileManager::documentsDirectory())) {
    if (name.ends_with(".installing")) found.push_back(name);
  }
  return found;
}

// When the first keyboard goes: once its start has ended this many steps, or after this long.
struct Teardown {
  std::optional<std::size_t> afterSteps;
  std::optional<std::chrono::milliseconds> after;
};

// Starts a keyboard on `panel` in the current home and tears it down as `when` says. Whether
// its start had ended whole by then.
bool startAndTearDown(const std::string& panel, const Teardown& when) {
  startingSettings(panel);
  platform::KeyboardHostHarness first(keyboardControllerFactory(), DeviceProfile::iPhone6());
  first.start();
  auto& controller = static_cast<KeyboardViewController&>(first.controller());
  const platform::StepSequence& start = controller.start();
  if (when.afterSteps) {
    RunLoop::main()->runUntil([&] { return start.idle() || start.ended() >= *when.afterSteps; },
                              120);
  } else {
    RunLoop::main()->runUntil([] { return false; },
                              std::chrono::duration<double>(*when.after).count());
  }
  return start.idle();
}

// The process as a new one finds it, as the home goes.
void forgetSharedSearch() {
  dropSharedSearch();
  platform::Alert::reset();
  RunLoop::setMain(nullptr);
}

class TeardownSweepTest : public testing::Test {
 protected:
  ~TeardownSweepTest() override { platform::Environment::reset(); }

  // One round in a fresh home: the first keyboard goes as `when` says, then the next ones.
  // Whether the first one's start had ended whole.
  bool round(const std::string& panel, const Teardown& when) {
    platform::TemporaryHome home;
    forgetSharedSearch();
    platform::LogCapture log(platform::LogLevel::Warning);
    const bool whole = startAndTearDown(panel, when);
    const std::optional<ino_t> installed = dictionaryFile();
    EXPECT_TRUE(installTemporaries().empty()) << "left by the first keyboard";

    // The next keyboards, in the same process on the same home: both panels type, and the
    // numbers panel gives the letters back.
    for (const auto& [next, script] : std::vector<std::pair<std::string, std::string>>{
             {"qwerty", "nihao pick:0"}, {"ninekey", "tap:123 tap:返回 nihao pick:0"}}) {
      startingSettings(next);
      SimKeyboard keyboard(keyboardControllerFactory(), DeviceProfile::iPhone6(), false, true);
      const auto error = keyboard.runScript(script);
      EXPECT_FALSE(error) << next << ": " << *error;
      EXPECT_EQ(keyboard.hostText(), "你好") << next;
    }
    // Installed once: by the first keyboard when its install ran, else by the next.
    if (installed) {
      EXPECT_EQ(dictionaryFile(), installed);
    }
    EXPECT_TRUE(dictionaryFile().has_value());
    EXPECT_TRUE(installTemporaries().empty());
    forgetSharedSearch();
    for (const std::string& line : log.lines()) ADD_FAILURE() << line;
    return whole;
  }
};

TEST_F(TeardownSweepTest, TheNextKeyboardIsWholeWhenTheFirstGoesAfterAnyStepOfItsStart) {
  for (const std::string panel : {"qwerty", "ninekey"}) {
    for (std::size_t steps = 0;; ++steps) {
      SCOPED_TRACE(panel + " torn down after " + std::to_string(steps) + " steps");
      if (round(panel, {steps, std::nullopt})) break;
      ASSERT_LT(steps, 20u) << "the start never ended";
    }
  }
}

TEST_F(TeardownSweepTest, TheNextKeyboardIsWholeWhenTheFirstGoesAtARandomMoment) {
  std::mt19937 random(61);
  std::uniform_int_distribution<int> milliseconds(0, 600);
  for (int i = 0; i < 6; ++i) {
    const std::string panel = i % 2 == 0 ? "qwerty" : "ninekey";
    const std::chrono::milliseconds after(milliseconds(random));
    SCOPED_TRACE(panel + " torn down after " + std::to_string(after.count()) + " ms");
    round(panel, {std::nullopt, after});
  }
}

}  // namespace
}  // namespace pavona::sim
