// A keyboard turned, and turned back, lays every panel out at the keyboard's new width: the
// turn is reported before the input view takes its new width, so a panel laid out only then
// kept the width it was turned from (keys off the right edge, or a quarter of the keyboard
// empty). Every device, both ways, on every panel.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "platform/Button.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "tests/tools/sim/ShippedKeyboard.h"

namespace pavona::sim::turned {
namespace {

using platform::Rect;
using platform::View;

// Half a point: rounding in the size tables is not a fault.
constexpr double kSlack = 0.5;
// More unused than this at a panel's right edge is a strip of nothing beside its keys.
constexpr double kEdgeGap = 8;

std::string box(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f x %.1f)", r.x(), r.y(), r.width(),
                r.height());
  return text;
}

bool shown(const View& view) { return !view.isHidden() && view.alpha() > 0.01; }

bool shownUpTo(const View& view, const View& top) {
  for (const View* v = &view; v != nullptr; v = v->superview()) {
    if (!shown(*v)) return false;
    if (v == &top) return true;
  }
  return true;
}

void eachPanel(const View& view, std::vector<const KLKeyboardBaseView*>& panels) {
  if (!shown(view)) return;
  if (const auto* panel = dynamic_cast<const KLKeyboardBaseView*>(&view)) panels.push_back(panel);
  for (const auto& sub : view.subviews()) eachPanel(*sub, panels);
}

// The installed panel spans the keyboard; every shown key lies inside the keyboard, and each
// key panel's keys reach its right edge.
std::vector<std::string> widthFaults(const View& root) {
  std::vector<std::string> faults;
  const Rect keyboard = root.bounds();
  if (std::abs(keyboard.width() - platform::Environment::hostKeyboardWidth()) > kSlack)
    faults.push_back("the keyboard is " + box(keyboard) + ", the device's keyboard " +
                     std::to_string(platform::Environment::hostKeyboardWidth()) + " pt wide");
  bool installed = false;
  for (const auto& sub : root.subviews()) {
    if (!shown(*sub)) continue;
    if (!dynamic_cast<const KLKeyboardBaseView*>(sub.get()) &&
        !dynamic_cast<const KLIPadInputView*>(sub.get()))
      continue;
    installed = true;
    const Rect f = sub->frame();
    if (f.x() > kSlack || f.x() < -kSlack || std::abs(f.maxX() - keyboard.width()) > kSlack)
      faults.push_back("the panel lies at " + box(f) + " in a keyboard " + box(keyboard));
  }
  if (!installed) faults.push_back("no panel shows");
  std::vector<const KLKeyboardBaseView*> panels;
  eachPanel(root, panels);
  for (const KLKeyboardBaseView* panel : panels) {
    const Rect own = panel->convertRectToView(panel->bounds(), &root);
    if (own.x() < -kSlack || own.maxX() > keyboard.width() + kSlack)
      faults.push_back("a key panel lies at " + box(own) + " in a keyboard " + box(keyboard));
    double right = 0;
    panel->forEachKey([&](const KLKeyRow&, platform::Button* key) {
      if (key == nullptr || key->superview() == nullptr || !shownUpTo(*key, *panel)) return;
      const Rect f = key->convertRectToView(key->bounds(), &root);
      if (f.width() <= 0 || f.height() <= 0) return;
      right = std::max(right, f.maxX());
      if (f.x() < -kSlack || f.maxX() > keyboard.maxX() + kSlack || f.y() < -kSlack ||
          f.maxY() > keyboard.maxY() + kSlack)
        faults.push_back("\"" + key->currentTitle() + "\" at " + box(f) + " lies outside " +
                         box(keyboard));
    });
    if (right > 0 && own.maxX() - right > kEdgeGap)
      faults.push_back("the keys end at " + std::to_string(int(right)) + " of a panel reaching " +
                       std::to_string(int(own.maxX())));
  }
  return faults;
}

class TurnedKeyboardTest : public testing::TestWithParam<std::string> {
 protected:
  ~TurnedKeyboardTest() override { platform::Environment::reset(); }
};

TEST_P(TurnedKeyboardTest, EveryPanelTakesTheNewWidthOnEveryTurn) {
  struct Start {
    const char* panel;
    const char* keys;  // what brings the panel up once the keyboard shows
  };
  const Start starts[] = {
      {"qwerty", ""}, {"qwerty", "tap:中/英"}, {"ninekey", ""}, {"ninekey", "tap:中/英"}};
  for (const Start& start : starts) {
    for (bool landscape : {false, true}) {
      ShippedKeyboard keyboard({GetParam(), landscape, start.panel});
      const std::string started = keyboard.simOptions() + " " + start.keys;
      if (*start.keys != '\0') {
        const auto error = keyboard.sim().runScript(start.keys);
        ASSERT_FALSE(error) << started << ": " << *error;
      }
      const char* turns[] = {landscape ? "rotate:portrait" : "rotate:landscape",
                             landscape ? "rotate:landscape" : "rotate:portrait"};
      std::string steps = started;
      for (const char* turn : turns) {
        const auto error = keyboard.sim().runScript(turn);
        ASSERT_FALSE(error) << steps << " " << turn << ": " << *error;
        steps += std::string(" ") + turn;
        for (const std::string& fault : widthFaults(keyboard.harness().inputView()))
          ADD_FAILURE() << steps << ": " << fault;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, TurnedKeyboardTest,
                         testing::ValuesIn(platform::deviceProfileNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace pavona::sim::turned
