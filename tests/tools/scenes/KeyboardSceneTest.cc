// Every scene on every device in both orientations: keys that reach the edges their panel's
// bars reach, and no keyboard picture that is nearly all one colour (the one check that
// paints, small). The keyboard's width and height are read in KeyGeometryTest.cc.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLKeyboardBaseView.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes::keyboard_checks {
namespace {

using namespace pavona::platform;

// Half a point: rounding in the size tables is not a fault.
constexpr double kSlack = 0.5;
// More unused than this at an edge that a panel's bars reach is a strip of nothing beside the
// keys.
constexpr double kEdgeGap = 8;
// A keyboard picture with more of one colour than this shows nothing but a sheet.
constexpr double kMostlyOneColour = 0.95;

// A picture of the keyboard or of a part of it: less tall than the screen (a page fills it).
bool isKeyboardScene(const View& root) {
  return root.bounds().height() < Screen::main().bounds().height() - kSlack;
}

// A keyboard picture that is nearly one sheet of one colour shows nothing a person could
// check: an empty grid over the keys, a list with no words. Painted small (what matters is
// whether anything but the sheet is there); a page of the app may well be mostly white.
std::optional<std::string> oneColourFault(const View& root) {
  if (!isKeyboardScene(root)) return std::nullopt;
  const Bitmap bitmap = Renderer::render(root, 0.5, Color::whiteColor());
  if (bitmap.pixels.empty()) return "paints nothing";
  std::map<std::uint32_t, size_t> counts;
  size_t most = 0;
  for (std::uint32_t p : bitmap.pixels) most = std::max(most, ++counts[p]);
  const double share = static_cast<double>(most) / static_cast<double>(bitmap.pixels.size());
  if (share <= kMostlyOneColour) return std::nullopt;
  return "the picture is " + std::to_string(static_cast<int>(share * 100)) + " % one colour";
}

// The keys and the narrow columns beside them reach within a few points of each side that
// the panel's wide views (its bars) reach: a block that stops short leaves a strip of nothing
// there.
void keyEdgeFaults(const KLKeyboardBaseView& panel, std::vector<std::string>& faults) {
  const double width = panel.bounds().width();
  std::vector<Rect> block;
  panel.forEachKey([&](const KLKeyRow&, Button* key) {
    if (key != nullptr && key->superview() != nullptr && shownUpTo(*key, panel))
      block.push_back(key->convertRectToView(key->bounds(), &panel));
  });
  bool barLeft = false, barRight = false;
  for (const auto& sub : panel.subviews()) {
    if (!shown(*sub) || sub->frame().height() <= 0 || sub->frame().width() <= 0) continue;
    const Rect f = sub->frame();
    if (f.width() < width / 2) {
      block.push_back(f);
      continue;
    }
    // A sheet over the keys (an open grid): they are not what shows.
    if (f.height() > panel.bounds().height() / 2 && paintsGround(*sub)) return;
    barLeft = barLeft || f.x() <= kSlack;
    barRight = barRight || f.maxX() >= width - kSlack;
  }
  if (block.empty()) return;
  double left = width, right = 0;
  for (const Rect& f : block) {
    left = std::min(left, f.x());
    right = std::max(right, f.maxX());
  }
  if (barLeft && left > kEdgeGap)
    faults.push_back("the keys leave " + std::to_string(static_cast<int>(left)) +
                     " pt unused at the panel's left edge");
  if (barRight && width - right > kEdgeGap)
    faults.push_back("the keys leave " + std::to_string(static_cast<int>(width - right)) +
                     " pt unused at the panel's right edge");
}

void eachPanel(const View& view, const std::function<void(const KLKeyboardBaseView&)>& visit) {
  if (!shown(view)) return;
  if (const auto* panel = dynamic_cast<const KLKeyboardBaseView*>(&view)) visit(*panel);
  for (const auto& sub : view.subviews()) eachPanel(*sub, visit);
}

class KeyboardSceneTest : public testing::TestWithParam<std::string> {};

TEST_P(KeyboardSceneTest, KeysToTheEdgesAndNoBlankPicture) {
  eachSceneOn(GetParam(), [](const std::string& where, const ScenePicture& picture) {
    const View& root = *picture.root;
    std::vector<std::string> faults;
    if (auto fault = oneColourFault(root)) faults.push_back(*fault);
    eachPanel(root, [&](const KLKeyboardBaseView& panel) { keyEdgeFaults(panel, faults); });
    for (const std::string& fault : faults) ADD_FAILURE() << where << ": " << fault;
  });
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, KeyboardSceneTest, testing::ValuesIn(deviceProfileNames()),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
}  // namespace pavona::scenes::keyboard_checks
