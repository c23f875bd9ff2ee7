// A keyboard turned, and turned back, lays every panel out at the keyboard's new width: the
// turn is reported before the input view takes its new width, so a panel laid out only then
// kept the width it was turned from (keys off the right edge, or a quarter of the keyboard
// empty). Every device, both ways, on every panel. And every state the keyboard can be in
// follows a turn: turned, it paints as it paints set up straight in the new orientation, and
// turned back as it painted before; or, where the rule is that it closes, as the keyboard
// with it closed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "platform/Bitmap.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Label.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/TouchDispatcher.h"
#include "platform/TouchDriver.h"
#include "tests/tools/PictureDifference.h"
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

// A finger held through a turn lets go as the phone lets go of it: the card it opened closes
// and lifting it afterwards enters nothing.
TEST_P(TurnedKeyboardTest, AFingerHeldThroughATurnLetsGoAndEntersNothing) {
  const std::pair<const char*, const char*> holds[] = {{"qwerty", "p"}, {"ninekey", "MNO"}};
  for (const auto& [panel, key] : holds) {
    for (bool landscape : {false, true}) {
      ShippedKeyboard keyboard({GetParam(), landscape, panel});
      const std::string script = std::string("press:") + key + " wait:1 rotate lift:all";
      const auto error = keyboard.sim().runScript(script);
      ASSERT_FALSE(error) << keyboard.simOptions() << " " << script << ": " << *error;
      EXPECT_TRUE(keyboard.harness().textField().insertions().empty())
          << keyboard.simOptions() << " " << script << ": entered "
          << keyboard.harness().textField().insertions().front();
      EXPECT_TRUE(keyboard.harness().driver().dispatcher().activeTouchIds().empty()) << script;
    }
  }
}

// The first shown label below `view` whose text `wanted` accepts, or empty.
std::string shownText(const View& view, const std::function<bool(const std::string&)>& wanted) {
  if (!shown(view)) return {};
  if (const auto* label = dynamic_cast<const platform::Label*>(&view))
    if (wanted(label->text())) return label->text();
  for (const auto& sub : view.subviews())
    if (std::string text = shownText(*sub, wanted); !text.empty()) return text;
  return {};
}

// How many time, date or contact pop-ups show below `view`.
int shownPopUps(const View& view) {
  if (!shown(view)) return 0;
  int count = dynamic_cast<const KLTimeView*>(&view) || dynamic_cast<const KLMailView*>(&view);
  for (const auto& sub : view.subviews()) count += shownPopUps(*sub);
  return count;
}

// A time, date or contact candidate opens its pop-up over the key panel; a turn closes it,
// as it closes the lists the bar opened, and enters nothing.
TEST_P(TurnedKeyboardTest, APopUpClosesOnATurn) {
  struct PopUp {
    const char* name;
    const char* panel;
    const char* keys;
    bool (*candidate)(const std::string&);  // the candidate that opens it
    bool landscape;                         // turned from landscape upright, or the other way
  };
  const PopUp popUps[] = {
      {"time", "qwerty", "shijian",
       [](const std::string& t) { return t.size() == 5 && t[2] == ':'; }, false},
      {"date", "qwerty", "riqi",
       [](const std::string& t) { return t.find("月") != std::string::npos; }, true},
      {"time", "ninekey", "type:7445426",
       [](const std::string& t) { return t.size() == 5 && t[2] == ':'; }, true},
      {"date", "ninekey", "type:7474",
       [](const std::string& t) { return t.find("月") != std::string::npos; }, false},
      {"contact", "qwerty", "zhangsan", [](const std::string& t) { return t == "张三"; }, true},
  };
  for (const PopUp& popUp : popUps) {
    ShippedKeyboard keyboard({GetParam(), popUp.landscape, popUp.panel});
    const View& root = keyboard.harness().inputView();
    std::string steps = keyboard.simOptions() + " (" + popUp.name + ")";
    // A person the contacts import stored, with a phone number.
    ASSERT_TRUE(
        KLUserDictOperate::insertDataToWordList({"张三", 1, "zhangsan", -1, platform::Clock::now(),
                                                 "zhang'san", KLWordDataType::kContactName},
                                                0));
    ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
        {"张三:13800000000", 1, "zhangsan", -1, platform::Clock::now(), "zhang'san",
         KLWordDataType::kContactPhone},
        0));
    auto error = keyboard.sim().runScript(popUp.keys);
    ASSERT_FALSE(error) << steps << " " << popUp.keys << ": " << *error;
    const std::string candidate = shownText(root, popUp.candidate);
    ASSERT_FALSE(candidate.empty()) << steps << " " << popUp.keys << ": no such candidate";
    const std::string pick = "pick:=" + candidate;
    steps += std::string(" ") + popUp.keys + " " + pick;
    error = keyboard.sim().runScript(pick);
    ASSERT_FALSE(error) << steps << ": " << *error;
    ASSERT_EQ(shownPopUps(root), 1) << steps << ": the pop-up does not open";
    const auto entered = keyboard.harness().textField().insertions().size();
    error = keyboard.sim().runScript("rotate");
    ASSERT_FALSE(error) << steps << " rotate: " << *error;
    EXPECT_EQ(shownPopUps(root), 0) << steps << " rotate: the pop-up stays open";
    EXPECT_EQ(keyboard.harness().textField().insertions().size(), entered)
        << steps << " rotate: the turn entered text";
  }
}

// ---- Every state, turned and turned back -------------------------------------------------

using testing_support::differingShare;
using testing_support::kDifferingShare;

// The keyboard's picture at scale 1, and its PNG bytes to look at when it is wrong.
struct Picture {
  platform::Bitmap pixels;
  std::string png;
};

Picture picture(ShippedKeyboard& keyboard) {
  const View& view = keyboard.harness().inputView();
  return {platform::Renderer::render(view, 1), platform::Renderer::pngData(view, 1).value_or("")};
}

// A keyboard state: what brings it up from the panel the keyboard opens on, and what is left
// of it after a turn when the rule closes it (a list, an overlay, a held card): the keys that
// bring up what shows then.
struct TurnedState {
  const char* name;
  const char* panel;
  const char* keys;
  const char* closesTo;  // null: laid out anew
};

const TurnedState kStates[] = {
    {"26-key", "qwerty", "", nullptr},
    {"26-key English", "qwerty", "tap:中", nullptr},
    {"26-key composing", "qwerty", "nihao", nullptr},
    {"26-key grid", "qwerty", "nihao tap:expand", nullptr},
    {"26-key symbols", "qwerty", "tap:符", ""},
    {"26-key numbers", "qwerty", "tap:123", nullptr},
    {"26-key mail domains", "qwerty", "tap:中 tap:@", "tap:中"},
    {"26-key expressions", "qwerty", "tap:emoji", nullptr},
    {"26-key promotion card", "qwerty", "tap:promotion", nullptr},
    {"26-key quick settings", "qwerty", "tap:settings", ""},
    {"26-key held card", "qwerty", "press:p wait:1", ""},
    {"nine-key", "ninekey", "", nullptr},
    {"nine-key English", "ninekey", "tap:中", nullptr},
    {"nine-key composing", "ninekey", "type:64426", nullptr},
    {"nine-key grid", "ninekey", "type:64426 tap:expand", nullptr},
    {"nine-key symbols", "ninekey", "tap:符", ""},
    {"nine-key emoticons", "ninekey", "tap:^_^", ""},
    {"nine-key numbers", "ninekey", "tap:123", nullptr},
    {"nine-key expressions", "ninekey", "tap:emoji", nullptr},
    {"nine-key promotion card", "ninekey", "tap:promotion", nullptr},
    {"nine-key quick settings", "ninekey", "tap:settings", ""},
    {"nine-key held card", "ninekey", "press:MNO wait:1", ""},
};
// Each device's states run in this many tests, to keep each well under a minute.
constexpr int kShards = 8;

// Where failing pictures go when PAVONA_TURN_SHOTS names a folder (to look at them).
void keep(const Picture& shown, const Picture& wanted, const std::string& what) {
  const char* folder = std::getenv("PAVONA_TURN_SHOTS");
  if (folder == nullptr) return;
  std::string name = what;
  for (char& c : name) {
    if (c == ' ' || c == ':' || c == '/') c = '_';
  }
  std::filesystem::create_directories(folder);
  for (const auto& [picture, suffix] : {std::pair{&shown, "-shown.png"}, {&wanted, "-wanted.png"}})
    std::ofstream(std::filesystem::path(folder) / (name + suffix), std::ios::binary)
        << picture->png;
}

// On a tablet a composition's card and the open grid's header keep their logo, corner mark and
// edge line where the turn left them, a mark too small for the sweep's share: turned, the
// picture is the one of the composition begun straight, pixel for pixel.
class TurnedTabletTest : public TurnedKeyboardTest {};

TEST_P(TurnedTabletTest, ACompositionTurnedPaintsAsBegunStraight) {
  for (const char* keys : {"nihao", "nihao tap:expand"}) {
    for (bool landscape : {false, true}) {
      ShippedKeyboard straight({GetParam(), !landscape, "qwerty"});
      auto error = straight.sim().runScript(keys);
      ASSERT_FALSE(error) << straight.simOptions() << " " << keys << ": " << *error;
      ShippedKeyboard turned({GetParam(), landscape, "qwerty"});
      const std::string script =
          std::string(keys) + (landscape ? " rotate:portrait" : " rotate:landscape");
      error = turned.sim().runScript(script);
      ASSERT_FALSE(error) << turned.simOptions() << " " << script << ": " << *error;
      const Picture shown = picture(turned), wanted = picture(straight);
      const double share = differingShare(shown.pixels, wanted.pixels);
      if (share > 0) keep(shown, wanted, GetParam() + " " + script);
      EXPECT_EQ(share, 0) << turned.simOptions() << " " << script;
    }
  }
}

class TurnedStateTest : public testing::TestWithParam<std::tuple<std::string, int>> {
 protected:
  ~TurnedStateTest() override { platform::Environment::reset(); }
};

TEST_P(TurnedStateTest, EveryStatePaintsAsSetUpStraightAfterATurnAndATurnBack) {
  // Named copies: a lambda below uses the device, and clang refuses to capture a binding.
  const std::string device = std::get<0>(GetParam());
  const int shard = std::get<1>(GetParam());
  const bool tablet = device == "ipad" || device == "ipadmini";
  for (std::size_t index = shard; index < std::size(kStates); index += kShards) {
    const TurnedState& state = kStates[index];
    // Brings the keyboard up; false for a state the tablet panel, which has keys of its own,
    // cannot show.
    bool shows = true;
    auto setUp = [&](ShippedKeyboard& keyboard, const char* keys) {
      const auto error = keyboard.sim().runScript(keys);
      if (error && tablet) shows = false;
      EXPECT_TRUE(!error || tablet) << device << " " << state.name << ": " << *error;
      return !error;
    };
    // The state and its closed form, set up straight, both ways.
    Picture straight[2], closed[2];
    for (bool landscape : {false, true}) {
      ShippedKeyboard keyboard({device, landscape, state.panel});
      if (!setUp(keyboard, state.closesTo ? state.closesTo : state.keys)) break;
      (state.closesTo ? closed : straight)[landscape] = picture(keyboard);
    }
    for (bool landscape : {false, true}) {
      if (!shows) break;
      ShippedKeyboard keyboard({device, landscape, state.panel});
      if (!setUp(keyboard, state.keys)) break;
      const Picture before = picture(keyboard);
      const Picture* wanted[2] = {state.closesTo ? &closed[!landscape] : &straight[!landscape],
                                  state.closesTo ? &closed[landscape] : &before};
      const char* turns[] = {landscape ? "rotate:portrait" : "rotate:landscape",
                             landscape ? "rotate:landscape" : "rotate:portrait"};
      std::string steps = device + (landscape ? " landscape " : " portrait ") + state.name;
      for (int t = 0; t < 2; ++t) {
        const auto turned = keyboard.sim().runScript(turns[t]);
        ASSERT_FALSE(turned) << steps << ": " << *turned;
        steps += std::string(" ") + turns[t];
        const Picture shown = picture(keyboard);
        const double share = differingShare(shown.pixels, wanted[t]->pixels);
        if (share > kDifferingShare) {
          keep(shown, *wanted[t], steps);
          ADD_FAILURE() << steps << ": " << share * 100 << "% of the pixels differ from "
                        << (state.closesTo ? "the keyboard with it closed" : "it set up straight");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, TurnedStateTest,
                         testing::Combine(testing::ValuesIn(platform::deviceProfileNames()),
                                          testing::Range(0, kShards)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(EveryTablet, TurnedTabletTest,
                         testing::ValuesIn(platform::tabletDevices()),
                         [](const auto& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(EveryDevice, TurnedKeyboardTest,
                         testing::ValuesIn(platform::deviceProfileNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace pavona::sim::turned
