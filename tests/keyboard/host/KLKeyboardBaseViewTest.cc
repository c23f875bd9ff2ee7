/*
 * Tests the shared keyboard base panel through a minimal subclass and a controller that records
 * each call as a string. It covers the switch setting, the gating of the key click, the lazily
 * built numeric panel, expression panel heights by device, the emoji and promotion views, the
 * delete hint, the symbol lists and the tablet strip's left column. The later tests build keys
 * from row descriptions with addKeys. They check that touches, holds and a key's reach all arrive
 * at one keyEvent/keyHeld dispatch, and that the delete key instead reports through its delegate.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLPromotionView.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "platform/GestureRecognizer.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::Rect;
using platform::SettingsStore;

// Stores each callback as text in order, so a test can compare the whole sequence with one vector.
struct Controller : KLKeyboardDelegate {
  std::vector<std::string> calls;
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override {
    calls.push_back("commit " + text.value_or("(nil)"));
  }
  void pushKeyBoard() override { calls.push_back("dismiss"); }
  void switchKeyboard() override { calls.push_back("switch"); }
  void insertEmoji(const std::string& text) override { calls.push_back("emoji " + text); }
  void deleteEmoji() override { calls.push_back("delete emoji"); }
  void gotoApp() override { calls.push_back("app"); }
};

// The smallest panel: the base with the two pop-up answers it leaves to its subclasses.
class Panel : public KLKeyboardBaseView {
 public:
  using KLKeyboardBaseView::KLKeyboardBaseView;
  int deletes = 0;
  void showTime(const std::string&) override {}
  void showMail(const std::optional<std::string>&) override {}
  // Counts deletes that reach the panel, both from the numeric panel's delete key and from a
  // delete key built by addKeys.
  void delAction() override { ++deletes; }
};

class KLKeyboardBaseViewTest : public HostFixture {
 protected:
  std::shared_ptr<Panel> makePanel(Rect frame) {
    auto panel = std::make_shared<Panel>(frame);
    panel->setDelegate(&controller_);
    return panel;
  }
  // An empty value removes the key, which exercises the absent-setting path.
  static void setSwitch(std::optional<int> value) {
    auto s = SettingsStore::standard();
    if (value) {
      s->setInteger(*value, "keyboard_switch");
    } else {
      s->removeObjectForKey("keyboard_switch");
    }
  }

  Controller controller_;
};

TEST_F(KLKeyboardBaseViewTest, SwitchTogglesBetweenTheTwoPinyinPanels) {
  auto panel = makePanel({0, 0, 320, 253});
  struct Case {
    std::optional<int> before;
    int after;
  };
  // Only 1 becomes 0; every other value, absence included, becomes 1, and each call forwards
  // exactly one "switch" to the controller.
  for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{2, 1}, Case{3, 1}, Case{std::nullopt, 1}}) {
    SCOPED_TRACE(c.before.value_or(-1));
    setSwitch(c.before);
    controller_.calls.clear();
    panel->switchKeyboard();
    EXPECT_EQ(SettingsStore::standard()->integerForKey("keyboard_switch"), c.after);
    EXPECT_EQ(controller_.calls, std::vector<std::string>{"switch"});
  }
}

TEST_F(KLKeyboardBaseViewTest, LongPressOnTheSettingsKeySwitchesOnceWhenItEnds) {
  auto panel = makePanel({0, 0, 320, 253});
  auto key = platform::Button::create(platform::ButtonType::Custom, {10, 10, 40, 40});
  panel->addSubview(key);
  auto press = std::make_shared<platform::LongPressGestureRecognizer>(
      panel.get(), [&](platform::GestureRecognizer& r) { panel->settingButtonLongPress(r); });
  key->addGestureRecognizer(press);
  platform::TouchDriver driver(panel);
  int id = driver.touchDown(*key);
  driver.wait(0.6);
  driver.moveTo(id, {31, 30});
  // Holding 0.6 s and moving slightly sends nothing yet; the switch comes once, when the press
  // ends at touch-up.
  EXPECT_TRUE(controller_.calls.empty());
  driver.touchUp(id);
  EXPECT_EQ(controller_.calls, std::vector<std::string>{"switch"});
}

TEST_F(KLKeyboardBaseViewTest, KeyClickNeedsButtonSoundOneAndFullAccess) {
  auto panel = makePanel({0, 0, 320, 253});
  struct Case {
    std::optional<int> sound;
    bool access;
    bool clicks;
  };
  // Needs button_sound equal to 1 and full access; a value of 2, an absent key, or no full access
  // each gives silence.
  for (const Case& c : {Case{1, true, true}, Case{2, true, false}, Case{std::nullopt, true, false},
                        Case{1, false, false}}) {
    platform::Environment::setFullAccess(c.access);
    if (c.sound) {
      SettingsStore::appGroup()->setInteger(*c.sound, "button_sound");
    } else {
      SettingsStore::appGroup()->removeObjectForKey("button_sound");
    }
    platform::SystemSound::reset();
    panel->playSound();
    EXPECT_EQ(platform::SystemSound::playedSounds().size(), c.clicks ? 1u : 0u);
  }
}

TEST_F(KLKeyboardBaseViewTest, NumericPanelIsMadeHiddenAndForwardsItsKeys) {
  auto panel = makePanel({0, 0, 320, 253});
  // The numeric panel is not created by asking for it here; setOkButtonTitle is what builds it,
  // hidden and filling the panel's bounds.
  EXPECT_EQ(panel->numericViewIfCreated(), nullptr);
  panel->setOkButtonTitle("搜索");
  auto numeric = panel->numericViewIfCreated();
  ASSERT_NE(numeric, nullptr);
  EXPECT_TRUE(numeric->isHidden());
  EXPECT_EQ(numeric->superview(), panel.get());
  EXPECT_EQ(numeric->frame(), panel->bounds());
  EXPECT_EQ(numeric->sendButton()->title(), "搜索");
  // The creating accessor returns the instance already built rather than a new one.
  EXPECT_EQ(panel->numericView(), numeric);

  numeric->setHidden(false);
  platform::TouchDriver driver(panel);
  // The first five tags give the four commits and the dismiss in order; the last two give one
  // delete and nothing. The half-second waits space the taps apart.
  for (int tag : {1002, 1055, 1062, 1064, 1007, 1063, 1061}) {
    driver.tap(*numeric->viewWithTag(tag));
    driver.wait(0.5);
  }
  EXPECT_EQ(controller_.calls,
            (std::vector<std::string>{"commit +", "commit 4", "commit .", "commit \n", "dismiss"}));
  EXPECT_EQ(panel->deletes, 1);  // the delete key; "返回" does nothing in the base
}

TEST_F(KLKeyboardBaseViewTest, ExpressionPanelHeightTable) {
  struct Case {
    const char* name;
    DeviceProfile profile;
    Orientation orientation;
    std::optional<int> keyboardSwitch;
    double height;
  };
  const auto P = Orientation::Portrait, L = Orientation::LandscapeLeft;
  // Phone portrait heights follow the model (253, 280, 288) whatever the switch value is, any
  // phone-idiom landscape gives 201, and the tablet gives 264 in both orientations.
  const Case cases[] = {
      {"6 pinyin", DeviceProfile::iPhone6(), P, 1, 280},
      {"6 nine-key", DeviceProfile::iPhone6(), P, 0, 280},
      {"6 english", DeviceProfile::iPhone6(), P, 3, 280},
      {"6+ pinyin", DeviceProfile::iPhone6Plus(), P, 1, 288},
      {"6+ absent", DeviceProfile::iPhone6Plus(), P, std::nullopt, 288},
      {"5 pinyin", DeviceProfile::iPhone5(), P, 1, 253},
      {"5 nine-key", DeviceProfile::iPhone5(), P, 0, 253},
      {"5 landscape pinyin", DeviceProfile::iPhone5(), L, 1, 201},
      {"5 landscape nine-key", DeviceProfile::iPhone5(), L, 0, 201},
      {"6 landscape", DeviceProfile::iPhone6(), L, 0, 201},
      {"app on ipad", DeviceProfile::iPhoneAppOnIpad(), P, 1, 253},
      {"app on ipad landscape", DeviceProfile::iPhoneAppOnIpad(), L, 0, 201},
      {"ipad", DeviceProfile::iPad(), P, 1, 264},
      {"ipad landscape", DeviceProfile::iPad(), L, 0, 264},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useDevice(c.profile, c.orientation);
    setSwitch(c.keyboardSwitch);
    auto panel = makePanel({0, 0, 320, 264});
    EXPECT_DOUBLE_EQ(panel->expressionPanelHeight(), c.height);
    // Landscape on the phone idiom, a phone application on a tablet included.
    EXPECT_EQ(KLKeyboardBaseView::isIphoneLandScape(),
              c.orientation == L && c.profile.idiom == platform::UserInterfaceIdiom::Phone);
  }
}

TEST_F(KLKeyboardBaseViewTest, ExpressionPanelAndPromotionCardOpenOverTheKeysAndReportBack) {
  useDevice(DeviceProfile::iPhone6());
  setSwitch(1);
  auto panel = makePanel({0, 0, 375, 280});
  panel->showEmojiView();
  auto first = panel->emojiView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->superview(), panel.get());
  EXPECT_EQ(first->frame(), (Rect{0, 0, 375, 280}));
  panel->showEmojiView();
  EXPECT_NE(panel->emojiView(), first);  // every opening makes a new one

  // The promotion card covers the whole panel frame and is added as the last subview, so it sits
  // above the keys.
  panel->promotionView();
  ASSERT_NE(panel->promotion(), nullptr);
  EXPECT_EQ(panel->promotion()->frame(), (Rect{0, 0, 375, 280}));
  EXPECT_EQ(panel->subviews().back(), panel->promotion());

  // These forward to the controller in call order; opening the application with an empty
  // dictionary and a plist name reports only "app".
  panel->insertEmoji("😀");
  panel->deleteEmoji();
  panel->goApptoShareWithDic({}, std::string("EmojiWord.plist"));
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"emoji 😀", "delete emoji", "app"}));
}

TEST_F(KLKeyboardBaseViewTest, DeleteHintReplacesItselfAndGoesOnATap) {
  auto panel = makePanel({0, 0, 320, 253});
  // The hint fills the panel's bounds with fixed cap insets, and a second call replaces the first,
  // so exactly one image view remains.
  panel->threeTapAction();
  auto first = panel->delImageView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frame(), panel->bounds());
  EXPECT_EQ(first->image()->capInsets(), (platform::EdgeInsets{0, 0, 120, 220}));
  panel->threeTapAction();
  EXPECT_EQ(first->superview(), nullptr);
  size_t hints = 0;
  for (const auto& v : panel->subviews())
    hints += dynamic_cast<platform::ImageView*>(v.get()) != nullptr;
  EXPECT_EQ(hints, 1u);
  EXPECT_TRUE(panel->gestureRecognizers().empty());  // nothing left on the panel itself

  platform::TouchDriver driver(panel);
  // A tap anywhere on the panel removes the hint and leaves the panel with no subviews; a later
  // handleTapFrom with no hint shown changes nothing.
  driver.tap({100, 100});
  EXPECT_EQ(panel->delImageView(), nullptr);
  EXPECT_EQ(panel->subviews().size(), 0u);
  panel->handleTapFrom();  // none shown: nothing happens
}

TEST_F(KLKeyboardBaseViewTest, SymbolListsComeFromTheUserSymbolStore) {
  auto panel = makePanel({0, 0, 320, 253});
  // Only checks that both lists are filled from the store, not what they contain.
  panel->initSymbolArray();
  EXPECT_FALSE(panel->chineseSymbolArray().empty());
  EXPECT_FALSE(panel->englishSymbolArray().empty());
}

// The strip talks to any panel through the base: a left-column tap on a panel that is not
// the nine-key one commits the tapped text through the controller.
TEST_F(KLKeyboardBaseViewTest, TabletStripLeftColumnCommitsThroughThePanel) {
  // The strip spans x 0–444 and the panel x 448–768 in one 768-wide root. Item {0, 1} is the
  // second symbol, "！", and because the panel is not the nine-key one, the commit goes out through
  // its delegate.
  platform::Environment::apply(DeviceProfile::iPad());
  auto root = std::make_shared<platform::View>(Rect{0, 0, 768, 264});
  auto strip = KLIPadSelectionView::create({0, 0, 444, 264});
  root->addSubview(strip);
  auto panel = makePanel({448, 0, 320, 264});
  EXPECT_FALSE(panel->isNineKeyPanel());
  strip->setCurrentKeyboardView(panel);
  auto symbols =
      std::make_shared<KLCandidateList>(KLCandidateList{std::string("，"), std::string("！")});
  strip->setLeftCandidates(symbols);
  platform::TouchDriver driver(root);
  ASSERT_TRUE(driver.tapItem(strip->leftCandidateView(), {0, 1}));
  EXPECT_EQ(controller_.calls, std::vector<std::string>{"commit ！"});
}

// ---- Keys as rows -----------------------------------------------------------------------------

// A panel that builds the keys it is given and records what its dispatch receives.
class KeyedPanel : public Panel {
 public:
  using KLKeyboardBaseView::addKeys;
  using Panel::Panel;
  std::vector<std::string> events;

  // Each event is recorded as the row title plus an event name, and the check confirms that the
  // row handed in is the same one keyRow finds for the key.
  void keyEvent(const KLKeyRow& row, KLKeyEvent event, platform::Button& key,
                const platform::Event*) override {
    // Indexed by the event's integer value, so this order must match KLKeyEvent's.
    static const char* const kNames[] = {"tap", "down", "outside", "again"};
    EXPECT_EQ(keyRow(key), &row);
    events.push_back(row.title.value_or("?") + " " + kNames[static_cast<int>(event)]);
  }
  void keyHeld(const KLKeyRow& row, platform::GestureRecognizer& recognizer) override {
    // Only the Began state is recorded, so each hold adds a single "held" entry.
    if (recognizer.state() == platform::GestureState::Began)
      events.push_back(row.title.value_or("?") + " held");
  }
  // The pop-up a held key asks for; none opens.
  std::shared_ptr<KLLongPressView> newLongPressView() override {
    // Records the request; returning null means no pop-up opens.
    events.push_back("pop-up");
    return nullptr;
  }
};

TEST_F(KLKeyboardBaseViewTest, KeysAreBuiltFromRowsInOrder) {
  auto panel = std::make_shared<KeyedPanel>(Rect{0, 0, 320, 253});
  KLKeyRow a(KLKeyAction::kLetter, "A", KLKeyKind::kLetter, 10000);
  KLKeyRow shift(KLKeyAction::kShift, std::nullopt, KLKeyKind::kFunction);
  shift.image = "shift_normal";
  shift.highlightedImage = "earth_swicth_highlighted";
  shift.selectedImage = "shift_highlighted";
  KLKeyRow del(KLKeyAction::kDelete, std::nullopt, KLKeyKind::kDelete);
  platform::View parent;
  // Keys are appended to the parent in row order, and a delete-kind row produces a KLDeleteBtn
  // with the panel as its delegate.
  panel->addKeys({a, shift, del}, parent);

  ASSERT_EQ(parent.subviews().size(), 3u);
  auto* letter = dynamic_cast<platform::Button*>(parent.subviews()[0].get());
  auto* shiftKey = dynamic_cast<platform::Button*>(parent.subviews()[1].get());
  auto* deleteKey = dynamic_cast<KLDeleteBtn*>(parent.subviews()[2].get());
  ASSERT_TRUE(letter && shiftKey && deleteKey);
  EXPECT_EQ(letter->tag(), 10000);
  EXPECT_EQ(letter->title(), "A");
  EXPECT_EQ(shiftKey->tag(), 0);
  EXPECT_EQ(shiftKey->title(), std::nullopt);
  auto imageName = [](const platform::Button& key, unsigned state) {
    auto image = key.image(state);
    return image ? image->name() : std::string("(none)");
  };
  EXPECT_EQ(imageName(*shiftKey, platform::ControlStateNormal), "shift_normal");
  EXPECT_EQ(imageName(*shiftKey, platform::ControlStateHighlighted), "earth_swicth_highlighted");
  EXPECT_EQ(imageName(*shiftKey, platform::ControlStateSelected), "shift_highlighted");
  EXPECT_EQ(deleteKey->delegate(), panel.get());

  EXPECT_EQ(panel->keyRow(*letter)->action, KLKeyAction::kLetter);
  EXPECT_EQ(panel->keyFor(KLKeyAction::kShift), shiftKey);
  EXPECT_EQ(panel->keyFor(KLKeyAction::kDelete), deleteKey);
  // keyFor gives null for an action that was never built, and keyRow gives null for non-key views.
  // The stranger also gives null despite carrying tag 10000, so the lookup does not go by tag
  // alone.
  EXPECT_EQ(panel->keyFor(KLKeyAction::kAt), nullptr);
  EXPECT_EQ(panel->keyRow(parent), nullptr);
  auto stranger = platform::Button::create();
  stranger->setTag(10000);
  EXPECT_EQ(panel->keyRow(*stranger), nullptr);
}

TEST_F(KLKeyboardBaseViewTest, KeyTouchesAndHoldsReachOneDispatch) {
  auto panel = std::make_shared<KeyedPanel>(Rect{0, 0, 320, 253});
  KLKeyRow a(KLKeyAction::kLetter, "A", KLKeyKind::kLetter, 10000);
  a.hold = KLKeyHold::kPopUp;
  // The reach extends the touch area 18 points left and 7 up: the letter starts at x 40, y 10, so
  // (25, 5) lies 15 left and 5 up, inside; (20, 5) lies 20 left, outside.
  a.reach = {7, 2, 6, 18};
  KLKeyRow shift(KLKeyAction::kShift, "shift", KLKeyKind::kFunction);
  shift.hold = KLKeyHold::kLock;
  KLKeyRow del(KLKeyAction::kDelete, std::nullopt, KLKeyKind::kDelete);
  panel->addKeys({a, shift, del}, *panel);
  auto* letter = panel->keyFor(KLKeyAction::kLetter);
  auto* shiftKey = panel->keyFor(KLKeyAction::kShift);
  // The three keys are placed 60 points apart so that touches at fixed points hit only the
  // intended key.
  letter->setFrame({40, 10, 30, 40});
  shiftKey->setFrame({100, 10, 30, 40});
  panel->keyFor(KLKeyAction::kDelete)->setFrame({160, 10, 30, 40});
  platform::TouchDriver driver(panel);

  struct Case {
    const char* what;
    std::function<void()> touch;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"tap", [&] { driver.tap(*letter); }, {"A down", "A tap"}},
      // The reach: 18 points to the left, 7 above.
      {"tap in the reach",
       [&] {
         driver.tap({25, 5});
       },
       {"A down", "A tap"}},
      {"tap beyond the reach",
       [&] {
         driver.tap({20, 5});
       },
       {}},
      {"released outside",
       [&] {
         const int finger = driver.touchDown(*letter);
         // Moving to (300, 200), away from every key, turns the release into "outside" instead of
         // "tap".
         driver.moveTo(finger, {300, 200});
         driver.touchUp(finger);
       },
       {"A down", "A outside"}},
      {"cancelled",
       [&] {
         driver.touchDown(*letter);
         // A cancelled touch is reported the same way as a release outside.
         driver.cancelAll();
       },
       {"A down", "A outside"}},
      {"double tap",
       [&] { driver.tap(*shiftKey, 2); },
       {"shift down", "shift tap", "shift down", "shift again", "shift tap"}},
      // A lock holds at once, a pop-up after half a second; the hold takes the touch from
      // the key, which hears it cancelled.
      {"short hold on shift",
       [&] { driver.hold(*shiftKey, 0.2); },
       {"shift down", "shift outside", "shift held"}},
      {"short hold on a letter", [&] { driver.hold(*letter, 0.2); }, {"A down", "A tap"}},
      {"long hold on a letter",
       [&] { driver.hold(*letter, 0.6); },
       {"A down", "A outside", "pop-up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->events.clear();
    c.touch();
    // The one-second wait lets any hold timer or double-tap window run out before the next case
    // starts.
    driver.wait(1);
    EXPECT_EQ(panel->events, c.events);
  }
  // The delete key reports to the panel as its delegate, not to the dispatch.
  panel->events.clear();
  // Its tap reaches Panel::delAction through the delegate, so the dispatch records nothing.
  driver.tap(*panel->keyFor(KLKeyAction::kDelete));
  driver.wait(1);
  EXPECT_TRUE(panel->events.empty());
  EXPECT_EQ(panel->deletes, 1);
}

}  // namespace
}  // namespace pavona
