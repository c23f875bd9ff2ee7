// The example of platform/README.md ("Testing a panel"): the README shows this test's own lines,
// so the example compiles and passes as it is shown.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KeyboardViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/RunLoop.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using namespace platform;

class TestingAPanel : public HostFixture {};  // a fresh main loop, home and device

TEST_F(TestingAPanel, TheKeypadsSpaceKeyEntersASpace) {
  KeyboardHostHarness host([] { return std::make_shared<KeyboardViewController>(); },
                           DeviceProfile::iPhone6());
  host.start();  // load, layout, appear, height constraint
  // A new keyboard installs the shipped data first, behind a cover: let it finish.
  while (!DispatchQueue::waitUntilAllIdle() || RunLoop::main()->runPending() > 0) host.settle();
  // It opens on the keypad (the nine-key panel).
  View* space = host.inputView().viewWithTag(KLNineKeyBoardView::kSpaceTag);
  ASSERT_NE(space, nullptr);
  host.driver().tap(*space);
  EXPECT_EQ(host.textField().insertions(), std::vector<std::string>{" "});
  host.rotate(Orientation::LandscapeLeft);
  EXPECT_TRUE(host.writePng(home_.path() / "panel.png"));  // to look at it
}

std::string snippetSourceText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TestingAPanelReadme, ShowsThisTestsOwnLines) {
  const std::string readme = snippetSourceText(PAVONA_PLATFORM_README);
  const auto section = readme.find("## Testing a panel");
  ASSERT_NE(section, std::string::npos);
  const auto start = readme.find("```cpp\n", section);
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("```\n", start + 7);
  ASSERT_NE(end, std::string::npos);
  const std::string example = readme.substr(start + 7, end - start - 7);
  EXPECT_GT(example.size(), 200u) << example;
  EXPECT_NE(snippetSourceText(PAVONA_TEST_SOURCE_DIR "/TestingAPanelTest.cc").find(example),
            std::string::npos)
      << "platform/README.md shows lines that are not this test's:\n"
      << example;
}

}  // namespace
}  // namespace pavona
