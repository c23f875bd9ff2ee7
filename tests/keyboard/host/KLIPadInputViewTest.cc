#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"
#include "tests/keyboard/host/NineKeyFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::Rect;
using platform::SettingsStore;
using Log = std::vector<std::string>;

struct Controller : KLIPadKeyboardDelegate {
  Log calls;
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override {
    calls.push_back("commit " + text.value_or("(nil)"));
  }
};

// A stand-in key panel: it shows one candidate list in the strip and commits the chosen
// entry through the controller, as the real panels do.
class StandInPanel : public KLKeyboardBaseView {
 public:
  StandInPanel(Rect frame, std::string name, bool nineKey, Log& log)
      : KLKeyboardBaseView(frame), name_(std::move(name)), nineKey_(nineKey), log_(log) {}
  void showTime(const std::string&) override {}
  void showMail(const std::optional<std::string>&) override {}
  bool isNineKeyPanel() const override { return nineKey_; }
  void setOkButtonTitle(const std::string& title) override {
    log_.push_back(name_ + " title " + title);
  }
  void endComposition() override { ++endings; }
  /// Types something: the panel's candidates go to the strip.
  void compose(std::vector<std::string> words) {
    candidates_ = std::make_shared<KLCandidateList>();
    for (auto& w : words) candidates_->push_back(std::move(w));
    if (auto* strip = selectView()) {
      strip->setCandidates(candidates_);
      strip->setHanziLabelText(std::get<std::string>(candidates_->front()), std::nullopt,
                               std::nullopt);
    }
  }
  int endings = 0;  // compositions ended

  void selectCandidateAtIndex(int index) override {
    if (!candidates_ || index < 0 || index >= static_cast<int>(candidates_->size())) return;
    if (auto* d = delegate()) d->twentySixKeyBoardClicked(candidateText((*candidates_)[index]));
  }

 private:
  std::string name_;
  bool nineKey_;
  Log& log_;
  KLCandidateListRef candidates_;
};

class StandInFactory : public KLIPadPanelFactory {
 public:
  explicit StandInFactory(Log& log) : log_(log) {}
  std::shared_ptr<KLKeyboardBaseView> makeNineKeyPanel(Rect frame) override {
    return std::make_shared<StandInPanel>(frame, "nine", true, log_);
  }
  std::shared_ptr<KLKeyboardBaseView> makeQwertyPanel(Rect frame) override {
    return std::make_shared<StandInPanel>(frame, "qwerty", false, log_);
  }
  void setNineKeyLandscape(KLKeyboardBaseView&, bool landscape) override {
    log_.push_back(std::string("nine landscape ") + (landscape ? "yes" : "no"));
  }
  void resetQwertyLayout(KLKeyboardBaseView&, bool landscape) override {
    log_.push_back(std::string("qwerty landscape ") + (landscape ? "yes" : "no"));
  }
  void qwertyStep(KLKeyboardBaseView&, QwertyStep step) override {
    static const char* names[] = {"initToChinese", "initToEnglish", "switchToChinese",
                                  "switchToEng", "goToNineEnglishState"};
    log_.push_back(std::string("qwerty ") + names[static_cast<int>(step)]);
  }
  platform::TrackedRef<KLBoardButton> nineKeyOkButton(KLKeyboardBaseView&) override { return {}; }

 private:
  Log& log_;
};

class KLIPadInputViewTest : public HostFixture {
 protected:
  KLIPadInputViewTest() { useDevice(DeviceProfile::iPad()); }
  std::shared_ptr<KLIPadInputView> makePanel(KLIPadKeyboardDelegate* delegate = nullptr) {
    const double width = platform::Screen::main().applicationFrame().width();
    return KLIPadInputView::create({0, 0, width, KLIPadInputView::keyboardHeight()}, delegate,
                                   std::make_shared<StandInFactory>(log_));
  }
  static void set(const char* key, std::optional<int> value) {
    auto s = SettingsStore::standard();
    if (value) {
      s->setInteger(*value, key);
    } else {
      s->removeObjectForKey(key);
    }
  }
  static bool shows(KLIPadInputView& panel, const std::shared_ptr<KLKeyboardBaseView>& key) {
    return key->superview() == &panel;
  }
  Log log_;
  Controller controller_;
};

TEST_F(KLIPadInputViewTest, StateFollowsKeyboardSwitch) {
  struct Case {
    std::optional<int> keyboardSwitch;
    KLIPadState state;
    Log steps;
  } cases[] = {
      {std::nullopt, KLIPadState::kNineKey, {"qwerty landscape no"}},
      {0, KLIPadState::kNineKey, {"qwerty landscape no"}},
      {1,
       KLIPadState::kQwerty,
       {"qwerty landscape no", "qwerty switchToChinese", "qwerty initToChinese"}},
      {2, KLIPadState::kQwerty, {"qwerty landscape no", "qwerty initToEnglish"}},
      {3, KLIPadState::kQwerty, {"qwerty landscape no", "qwerty initToEnglish"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyboardSwitch.value_or(-1));
    set("keyboard_switch", c.keyboardSwitch);
    log_.clear();
    auto panel = makePanel();
    EXPECT_EQ(panel->state(), c.state);
    EXPECT_EQ(log_, c.steps);
    const auto& shown =
        c.state == KLIPadState::kNineKey ? panel->nineKeyboardView() : panel->qwertyKeyboardView();
    const auto& hidden =
        c.state == KLIPadState::kNineKey ? panel->qwertyKeyboardView() : panel->nineKeyboardView();
    EXPECT_TRUE(shows(*panel, shown));
    EXPECT_FALSE(shows(*panel, hidden));
    EXPECT_EQ(panel->selectView()->currentKeyboardView(), shown.get());
    // Both panels push into the one strip, whichever shows.
    EXPECT_EQ(shown->selectView(), panel->selectView().get());
    EXPECT_EQ(hidden->selectView(), panel->selectView().get());
  }
}

// Where the key panel and the strip sit after a relayout, by device, orientation and side.
TEST_F(KLIPadInputViewTest, ResetFramePlacesPanelAndStripBySide) {
  struct Case {
    const char* what;
    DeviceProfile device;
    Orientation orientation;
    int side;
    Rect keys, strip;
  } cases[] = {
      {"iPad portrait, strip right",
       DeviceProfile::iPad(),
       Orientation::Portrait,
       1,
       {0, 0, 320, 264},
       {324, 0, 444, 264}},
      {"iPad portrait, strip left",
       DeviceProfile::iPad(),
       Orientation::Portrait,
       0,
       {448, 0, 320, 264},
       {0, 0, 444, 264}},
      {"iPad landscape, strip left",
       DeviceProfile::iPad(),
       Orientation::LandscapeLeft,
       0,
       {704, 0, 320, 264},
       {0, 0, 700, 264}},
      {"iPad landscape, strip right",
       DeviceProfile::iPad(),
       Orientation::LandscapeLeft,
       1,
       {0, 0, 320, 264},
       {324, 0, 700, 264}},
      {"mini portrait, strip left",
       DeviceProfile::iPadMini(),
       Orientation::Portrait,
       0,
       {408, 0, 360, 297},
       {0, 0, 404, 297}},
      {"mini landscape, strip right",
       DeviceProfile::iPadMini(),
       Orientation::LandscapeLeft,
       1,
       {0, 0, 360, 297},
       {364, 0, 660, 297}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useDevice(c.device, c.orientation);
    set("left_or_right", c.side);
    for (int keyboardSwitch : {0, 1}) {
      set("keyboard_switch", keyboardSwitch);
      auto panel = makePanel();
      panel->resetFrame(false);
      const auto& keys =
          keyboardSwitch == 0 ? panel->nineKeyboardView() : panel->qwertyKeyboardView();
      EXPECT_EQ(panel->frame().width(),
                c.keys.maxX() > c.strip.maxX() ? c.keys.maxX() : c.strip.maxX());
      EXPECT_EQ(keys->frame(), c.keys);
      EXPECT_EQ(panel->selectView()->frame(), c.strip);
    }
  }
}

// The side changes and the controller relays the panel out: everything swaps over, and the
// strip's own parts follow.
TEST_F(KLIPadInputViewTest, SideChangeMovesEverythingOver) {
  set("left_or_right", 0);
  auto panel = makePanel();
  panel->resetFrame(false);
  EXPECT_EQ(panel->selectView()->leftCandidateView().frame().x(), 2);
  set("left_or_right", 1);
  panel->resetFrame(false);
  EXPECT_EQ(panel->nineKeyboardView()->frame().x(), 0);
  EXPECT_EQ(panel->qwertyKeyboardView()->frame().x(), 0);
  EXPECT_EQ(panel->selectView()->frame(), (Rect{324, 0, 444, 264}));
  EXPECT_EQ(panel->selectView()->leftCandidateView().frame().x(), 380);
}

TEST_F(KLIPadInputViewTest, SameStateOnlyPlacesTheViews) {
  set("keyboard_switch", 1);
  auto panel = makePanel();
  auto* qwerty = panel->qwertyKeyboardView().get();
  const auto order = panel->subviews();
  log_.clear();
  set("left_or_right", 1);
  panel->setState(KLIPadState::kQwerty);
  EXPECT_TRUE(log_.empty());  // no second switch to Chinese
  EXPECT_EQ(panel->subviews(), order);
  EXPECT_EQ(qwerty->frame().x(), 0);

  panel->setState(KLIPadState::kNineKey);
  EXPECT_EQ(static_cast<StandInPanel*>(qwerty)->endings, 1);  // the panel left drops its own
  EXPECT_FALSE(shows(*panel, panel->qwertyKeyboardView()));
  EXPECT_TRUE(shows(*panel, panel->nineKeyboardView()));
  EXPECT_EQ(panel->selectView()->currentKeyboardView(), panel->nineKeyboardView().get());
  panel->setState(KLIPadState::kQwerty);
  EXPECT_TRUE(shows(*panel, panel->qwertyKeyboardView()));
  EXPECT_EQ(panel->selectView()->currentKeyboardView(), qwerty);
}

TEST_F(KLIPadInputViewTest, TitleAndEnglishReachTheKeyPanels) {
  auto panel = makePanel();
  log_.clear();
  panel->setOkButtonTitle("搜索");
  panel->qwertyToEnglish();
  EXPECT_EQ(log_, (Log{"nine title 搜索", "qwerty title 搜索", "qwerty switchToEng",
                       "qwerty goToNineEnglishState"}));
}

// A composition on either key panel reaches the strip, and a tap there commits through the
// controller, also when the controller was set after the panel was built.
TEST_F(KLIPadInputViewTest, CompositionReachesTheStripAndATapCommits) {
  for (int keyboardSwitch : {0, 1}) {
    SCOPED_TRACE(keyboardSwitch);
    set("keyboard_switch", keyboardSwitch);
    controller_.calls.clear();
    auto panel = makePanel();
    panel->setDelegate(&controller_);
    panel->resetFrame(false);
    auto& keys = static_cast<StandInPanel&>(keyboardSwitch == 0 ? *panel->nineKeyboardView()
                                                                : *panel->qwertyKeyboardView());
    keys.compose({"你好", "你", "拟"});
    auto& strip = *panel->selectView();
    EXPECT_EQ(strip.topCandidateView().candidateCount(), 3);
    EXPECT_TRUE(strip.firstCandidateButton().isEnabled());
    EXPECT_FALSE(strip.expandButton()->isHidden());

    platform::TouchDriver driver(panel);
    ASSERT_TRUE(driver.tapItem(strip.topCandidateView(), {0, 0}));  // "你": "你好" is on the card
    driver.tap(strip.firstCandidateButton());
    EXPECT_EQ(controller_.calls, (Log{"commit 你", "commit 你好"}));
  }
}

TEST_F(KLIPadInputViewTest, LandscapeRoundsAndCountsASquareScreen) {
  struct Case {
    double width, height;
    bool landscape;
  } cases[] = {{768, 1024, false},
               {1024, 768, true},
               {800, 800, true},
               {799.5, 800.4, true},
               {799.4, 800, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    DeviceProfile square = DeviceProfile::iPad();
    square.portraitSize = {c.width, c.height};
    platform::Environment::apply(square);
    EXPECT_EQ(KLIPadInputView::isLandScape(), c.landscape);
  }
}

// A tablet the device table does not know gives the key panel the whole width: the strip
// gets none rather than a negative width.
TEST_F(KLIPadInputViewTest, UnknownTabletLeavesTheStripNoWidth) {
  allowZeroSizedViews();
  DeviceProfile tablet = DeviceProfile::iPad();
  tablet.name = "tablet";
  tablet.model = "x86_64";
  tablet.portraitSize = {834, 1112};
  useDevice(tablet);
  EXPECT_EQ(KLIPadInputView::keyPanelWidth(), 834);
  auto panel = makePanel();
  panel->resetFrame(false);
  EXPECT_EQ(panel->selectView()->frame().width(), 0);
}

// The keyboard's own panels: the controller set after construction hears the commits the
// strip's taps lead to, on the nine-key panel (a strip choice) and on the QWERTY panel (a
// symbol from the left column).
TEST_F(KLIPadInputViewTest, RealPanelsCommitTheStripsTapsThroughTheController) {
  set("keyboard_switch", 0);
  auto panel = KLIPadInputView::create({0, 0, 768, 264}, nullptr);
  ASSERT_NE(panel->nineKeyPanel(), nullptr);
  ASSERT_NE(panel->qwertyPanel(), nullptr);
  panel->setDelegate(&controller_);
  panel->resetFrame(false);
  auto& nine = *panel->nineKeyPanel();
  auto search = std::make_shared<test::ScriptedSearch>();
  search->words["64426"] = {"你好:ni'hao", "你:ni"};
  search->syllables["64426"] = {"ni", "mi"};
  nine.setSearch(search);
  for (char d : std::string("64426")) nine.characterButtonTapped(*nine.keypadKey(d - '0'));
  // The composition is in the strip: the words, the syllables in the column, the card.
  auto& strip = *panel->selectView();
  EXPECT_EQ(strip.topCandidateView().candidateCount(), 2);
  EXPECT_GT(strip.leftCandidateView().candidateCount(), 0);
  EXPECT_TRUE(strip.firstCandidateButton().isEnabled());
  platform::TouchDriver driver(panel);
  driver.tap(strip.firstCandidateButton());
  EXPECT_EQ(controller_.calls, Log{"commit 你好"});

  // Typed again and left: the nine-key panel goes back to idle, so nothing stale stays.
  for (char d : std::string("64426")) nine.characterButtonTapped(*nine.keypadKey(d - '0'));
  ASSERT_EQ(nine.status(), KLNineKeyBoardView::kComposing);
  controller_.calls.clear();
  panel->setState(KLIPadState::kQwerty);
  EXPECT_EQ(nine.status(), KLNineKeyBoardView::kIdle);
  EXPECT_EQ(strip.currentKeyboardView(), panel->qwertyPanel());
  strip.setLeftCandidates(
      std::make_shared<KLCandidateList>(KLCandidateList{std::string("，"), std::string("。")}));
  ASSERT_TRUE(driver.tapItem(strip.leftCandidateView(), {0, 1}));
  EXPECT_EQ(controller_.calls, Log{"commit 。"});
}

std::vector<std::string> shownTexts(const KLCandidateListRef& list) {
  std::vector<std::string> out;
  if (list)
    for (const auto& item : *list) out.push_back(candidateText(item).value_or(""));
  return out;
}

// The strip's column beside the nine-key panel shows what is composed, the syllables, and
// nothing else: at rest it is neither an empty white box nor a second copy of the nine-key
// panel's own symbol column. Beside the QWERTY panel it holds the symbols from rest on, so it
// does not come with the first letter, except while the bar shows those same symbols.
TEST_F(KLIPadInputViewTest, TheStripColumnHoldsTheNineKeySyllablesOrTheQwertySymbols) {
  set("keyboard_switch", 0);
  auto panel = KLIPadInputView::create({0, 0, 768, 264}, nullptr);
  loop().runPending();  // the symbol lists are handed out once everything is built
  auto& nine = *panel->nineKeyPanel();
  auto& column = panel->selectView()->leftCandidateView();
  ASSERT_EQ(nine.status(), KLNineKeyBoardView::kIdle);
  EXPECT_FALSE(shownTexts(nine.verticalCandidateView().candidates()).empty());
  EXPECT_TRUE(column.isHidden());

  // Composing: the syllables in the strip's column, the symbols stay in the panel's.
  auto search = std::make_shared<test::ScriptedSearch>();
  search->words["64426"] = {"你好:ni'hao", "你:ni"};
  search->syllables["64426"] = {"ni", "mi"};
  nine.setSearch(search);
  for (char d : std::string("64426")) nine.characterButtonTapped(*nine.keypadKey(d - '0'));
  EXPECT_FALSE(column.isHidden());
  EXPECT_EQ(column.candidates(), nine.currentPotentialPinyin());

  // The QWERTY panel puts its symbols there as it becomes current (the English ones: the
  // stored choice is not its Chinese); back on the nine-key panel at rest the column goes again.
  panel->setState(KLIPadState::kQwerty);
  EXPECT_FALSE(column.isHidden());
  EXPECT_EQ(shownTexts(column.candidates()), panel->qwertyPanel()->englishSymbolArray());
  panel->setState(KLIPadState::kNineKey);
  EXPECT_TRUE(column.isHidden());

  // A keyboard that starts on the QWERTY panel shows them at rest; the symbol list in the bar
  // takes them out of the column while it is open.
  set("keyboard_switch", 1);
  auto tablet = KLIPadInputView::create({0, 0, 768, 264}, nullptr);
  loop().runPending();
  auto& qwerty = *tablet->qwertyPanel();
  auto& qwertyColumn = tablet->selectView()->leftCandidateView();
  ASSERT_FALSE(qwerty.chineseSymbolArray().empty());
  EXPECT_FALSE(qwertyColumn.isHidden());
  EXPECT_EQ(shownTexts(qwertyColumn.candidates()), qwerty.chineseSymbolArray());
  qwerty.symbolBtnClicked();
  EXPECT_EQ(shownTexts(qwerty.candidateView()->wordArray()), qwerty.chineseSymbolArray());
  EXPECT_TRUE(qwertyColumn.isHidden());
  qwerty.symbolBtnClicked();
  EXPECT_FALSE(qwertyColumn.isHidden());
  EXPECT_EQ(shownTexts(qwertyColumn.candidates()), qwerty.chineseSymbolArray());
}

}  // namespace
}  // namespace pavona
