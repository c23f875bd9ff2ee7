// The controller's answers to the panels: committing text with its record of recent
// characters, the return-key title, panel switches, the quick settings overlay and opening
// the containing application.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/ui/KLConfig.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/host/ControllerFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::ReturnKeyType;
using platform::SettingsStore;

class ControllerDelegateTest : public ControllerFixture {
 protected:
  // Runs the queued records and reads the list they left.
  std::vector<std::string> recent() {
    // Records are written through the settings queue, so it is drained before the list is read. A
    // missing key reads as an empty list.
    settingsQueue_->runAll();
    std::vector<std::string> out;
    for (auto& v : SettingsStore::standard()
                       ->arrayForKey("emojiWord")
                       .value_or(platform::PlistValue::Array{}))
      out.push_back(v.asString());
    return out;
  }
};

// Text is recorded only from the 26-key panel in Chinese, from the nine-key panel while composing
// in the main bar, and from any tablet panel. English, numbers, emoticons, symbols, the pinyin
// column, a space, a newline and a missing text are not recorded.
TEST_F(ControllerDelegateTest, CommitsInsertEveryTextAndRecordOnlyTypedChinese) {
  struct Case {
    const char* name;
    DeviceProfile device;
    int choice;
    int ceStatus;    // the QWERTY panel's, when made
    int nineStatus;  // the nine-key panel's, when made
    KLCandidateCollectionViewType nineList;
    std::optional<std::string> text;
    bool recorded;
  };
  const auto phone = DeviceProfile::iPhone5();
  constexpr auto bar = KLCandidateCollectionViewType::kMainBar,
                 column = KLCandidateCollectionViewType::kPinyinColumn;
  // "nine-key numbers" commits the Chinese character 好 yet records nothing, because only nine-key
  // status 1 with the main bar records.
  const Case cases[] = {
      {"26-key Chinese", phone, 1, 1, 0, bar, "你好", true},
      {"26-key English", phone, 3, 0, 0, bar, "你", false},
      {"nine-key composing", phone, 0, 1, 1, bar, "好", true},
      {"nine-key numbers", phone, 0, 1, 2, bar, "好", false},
      {"nine-key emoticons", phone, 0, 1, 3, bar, "好", false},
      {"nine-key symbols", phone, 0, 1, 4, bar, "，", false},
      {"nine-key pinyin column", phone, 0, 1, 1, column, "好", false},
      {"space", phone, 1, 1, 0, bar, " ", false},
      {"newline", phone, 0, 1, 0, bar, "\n", false},
      {"nothing", phone, 1, 1, 0, bar, std::nullopt, false},
      {"tablet whatever it shows", DeviceProfile::iPad(), 3, 0, 0, bar, "好", true},
      {"tablet space", DeviceProfile::iPad(), 1, 1, 0, bar, " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The choice decides which panels start makes. The recent list and the analytics are cleared
    // so that each case starts empty.
    setSwitch(c.choice);
    SettingsStore::standard()->removeObjectForKey("emojiWord");
    platform::Analytics::reset();
    KeyboardViewController& k = start(c.device);
    // Only the panels made for this choice exist, so their fields are set only when present.
    if (qwerty_) qwerty_->ce = c.ceStatus;
    if (nine_) {
      nine_->statusValue = c.nineStatus;
      nine_->listType = c.nineList;
    }
    // The field log is cleared so that insertions shows only this commit; a missing text inserts
    // nothing.
    host().textField().clearLog();
    k.twentySixKeyBoardClicked(c.text);
    EXPECT_EQ(host().textField().insertions(),
              c.text ? std::vector<std::string>{*c.text} : std::vector<std::string>{});
    EXPECT_EQ(!recent().empty(), c.recorded);
    // One activation event for every commit, also for none.
    EXPECT_EQ(platform::Analytics::events().size(), 1u);
  }
}

// The list keeps the newest five single characters. 世界 counts as two, so four commits fill it, and
// adding 见 drops the oldest entry, 你.
TEST_F(ControllerDelegateTest, RecentCharactersKeepTheLastFiveSplitByCharacter) {
  using V = std::vector<std::string>;
  for (const char* t : {"你", "好", "世界", "再"}) KeyboardViewController::saveEmojiWord(t);
  EXPECT_EQ(recent(), (V{"你", "好", "世", "界", "再"}));
  KeyboardViewController::saveEmojiWord("见");
  EXPECT_EQ(recent(), (V{"好", "世", "界", "再", "见"}));

  SettingsStore::standard()->removeObjectForKey("emojiWord");
  KeyboardViewController::saveEmojiWord("一二三四五六七");
  EXPECT_EQ(recent(), (V{"三", "四", "五", "六", "七"}));

  // Entries already stored are kept as they are. Adding four characters to a, b, c, d drops a, b
  // and c, leaving d first.
  SettingsStore::standard()->setArray({"a", "b", "c", "d"}, "emojiWord");
  KeyboardViewController::saveEmojiWord("春夏秋冬");
  EXPECT_EQ(recent(), (V{"d", "春", "夏", "秋", "冬"}));

  SettingsStore::standard()->removeObjectForKey("emojiWord");
  // The Latin letters stop the whole text from being recorded, including 了.
  KeyboardViewController::saveEmojiWord("ok了");
  EXPECT_EQ(recent(), V{});
  // Digits count; a character beyond 16 bits stays whole.
  KeyboardViewController::saveEmojiWord("123");
  KeyboardViewController::saveEmojiWord("😀");
  EXPECT_EQ(recent(), (V{"1", "2", "3", "😀"}));
}

TEST_F(ControllerDelegateTest, ReturnKeyTitleFollowsTheHostField) {
  // Google, Route, Yahoo, EmergencyCall and Continue have no title of their own and all show 确定.
  const std::pair<ReturnKeyType, const char*> titles[] = {
      {ReturnKeyType::Default, "换行"},       {ReturnKeyType::Go, "前往"},
      {ReturnKeyType::Google, "确定"},        {ReturnKeyType::Join, "加入"},
      {ReturnKeyType::Next, "下一个"},        {ReturnKeyType::Route, "确定"},
      {ReturnKeyType::Search, "搜索"},        {ReturnKeyType::Send, "发送"},
      {ReturnKeyType::Yahoo, "确定"},         {ReturnKeyType::Done, "完成"},
      {ReturnKeyType::EmergencyCall, "确定"}, {ReturnKeyType::Continue, "确定"},
  };
  for (auto [type, title] : titles) {
    EXPECT_EQ(KeyboardViewController::returnKeyTitle(type), title);
  }
  // Every layout hands the title to the panels made so far and to the expression panels.
  auto& host = makeHost(DeviceProfile::iPhone5());
  // The return type is set before start, so the first layout already passes 搜索 to the nine-key
  // panel and to the shared config.
  host.textField().setReturnKeyType(ReturnKeyType::Search);
  host.start();
  EXPECT_EQ(nine_->title, "搜索");
  EXPECT_EQ(KLConfig::sharedInstans().okButtonTitle(), std::optional<std::string>("搜索"));
}

TEST_F(ControllerDelegateTest, HostKeysReachTheTextAndTheSystem) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  host().textField().setText("你好");
  k.twentySixclearTextAction();
  k.insertEmoji("😀");
  k.deleteEmoji();
  // After the three calls, the field holds 你, one character fewer than the starting 你好.
  EXPECT_EQ(host().textField().text(), "你");
  k.twentySixswitchBtnAction();
  k.pushKeyBoard();
  EXPECT_EQ(host().nextKeyboardCount(), 1);
  EXPECT_EQ(host().dismissCount(), 1);
  // Expression text is neither recorded nor counted.
  EXPECT_TRUE(platform::Analytics::events().empty());
  // No recent-character record was queued for these keys.
  EXPECT_EQ(settingsQueue_->pendingCount(), 0u);
}

TEST_F(ControllerDelegateTest, EnglishAndBackSwitchPanelsOnPhoneAndTablet) {
  KeyboardViewController& phone = start(DeviceProfile::iPhone5());
  log_.clear();
  phone.nineSwitchToEnglish();
  EXPECT_EQ(phone.state(), KLPanelState::kQwerty);
  // On a phone, switching to English makes the 26-key panel and then calls its two English steps
  // in this order. Switching back selects the nine-key panel with status 0.
  EXPECT_EQ(log_, (CallLog{"make qwerty", "qwerty switchToEng", "qwerty goToNineEnglishState"}));
  log_.clear();
  phone.twentySixSwitchEnglishToChineseAction();
  EXPECT_EQ(phone.state(), KLPanelState::kNineKey);
  EXPECT_EQ(log_, CallLog{"nine status 0"});

  KeyboardViewController& tablet = start(DeviceProfile::iPad());
  log_.clear();
  tablet.nineSwitchToEnglish();
  tablet.twentySixSwitchEnglishToChineseAction();
  EXPECT_EQ(tablet.state(), KLPanelState::kTablet);
  // A tablet stays in its single panel state and only changes that panel's state, first to 2 and
  // then back to 1.
  EXPECT_EQ(log_, (CallLog{"tablet state 2", "tablet qwertyToEnglish", "tablet state 1"}));
}

TEST_F(ControllerDelegateTest, GotoAppOpensTheApplicationThroughAHiddenWebView) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  k.gotoApp();
  k.moreSetting();
  // Both calls open the same application URL.
  EXPECT_EQ(host().openedURLs(),
            (std::vector<std::string>{"pavonaKeyBoard://home", "pavonaKeyBoard://home"}));
  ASSERT_NE(k.gotoAppWeb(), nullptr);
  // The web view used for opening the application exists but is not placed in any view.
  EXPECT_EQ(k.gotoAppWeb()->superview(), nullptr);
}

// ---- Quick settings overlay -----------------------------------------------------------------

TEST_F(ControllerDelegateTest, SettingsKeyOpensTheOverlayBelowTheBarAndClosesItAgain) {
  struct Case {
    const char* name;
    DeviceProfile device;
    Orientation orientation;
    int choice;
    platform::Rect frame;
  };
  const Orientation P = Orientation::Portrait, L = Orientation::LandscapeLeft;
  // Each overlay ends at the bottom of its keyboard: 38 + 215 = 253 and 78 + 175 = 253 on the
  // upright iPhone 5, 43 + 237 = 280 on the iPhone 6, 38 + 163 = 201 turned, and 48 + 216 = 264 on
  // the tablet.
  const Case cases[] = {
      {"nine-key", DeviceProfile::iPhone5(), P, 0, {0, 38, 320, 215}},
      {"nine-key 667", DeviceProfile::iPhone6(), P, 0, {0, 43, 375, 237}},
      // The keyboard is lower when turned: the overlay ends at its bottom.
      {"nine-key turned", DeviceProfile::iPhone5(), L, 0, {0, 38, 568, 163}},
      {"26-key", DeviceProfile::iPhone5(), P, 1, {0, 78, 320, 175}},
      {"tablet", DeviceProfile::iPad(), P, 0, {0, 48, 320, 216}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setSwitch(c.choice);
    KeyboardViewController& k = start(c.device, c.orientation);
    auto key = platform::Button::create();
    k.settingClicked(key.get());
    ASSERT_NE(k.settingView(), nullptr);
    EXPECT_EQ(k.settingView()->frame(), c.frame);
    EXPECT_TRUE(key->isSelected());
    // The overlay is hosted by the nine-key panel if it exists, otherwise by the 26-key panel,
    // otherwise by the tablet's nine-key view.
    std::shared_ptr<platform::View> host = nine_     ? nine_->view()
                                           : qwerty_ ? qwerty_->view()
                                                     : tablet_->nineKeyView();
    EXPECT_EQ(k.settingView()->superview(), host.get());
    EXPECT_EQ(k.settingView()->delegate(), static_cast<KLSettingViewDelegate*>(&k));

    auto overlay = k.settingView();
    // A second tap on the same key removes the overlay and deselects the key.
    k.settingClicked(key.get());
    EXPECT_EQ(k.settingView(), nullptr);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(key->isSelected());
    // The panel pointers are cleared so that the host chosen above in the next case can only be a
    // panel made for that case.
    nine_.reset();
    qwerty_.reset();
    tablet_.reset();
  }
}

TEST_F(ControllerDelegateTest, ALayoutClosesTheOverlay) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  auto key = platform::Button::create();
  k.settingClicked(key.get());
  // Laying the keyboard out again for the turn closes an open overlay and deselects its key.
  host().rotate(Orientation::LandscapeLeft);
  EXPECT_EQ(k.settingView(), nullptr);
  EXPECT_FALSE(key->isSelected());
}

TEST_F(ControllerDelegateTest, OverlayChoicesSwitchThePanelOnAPhone) {
  setSwitch(3);
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  auto key = platform::Button::create();

  // The 26-key choice shows as chosen in English too; tapping it returns to Chinese.
  k.settingClicked(key.get());
  // Stored value 3 shows as the 26-key choice. Tapping it stores 1, returns that panel to Chinese
  // and closes the overlay.
  EXPECT_EQ(k.settingView()->indexSelect(), KLKeyboardSwitch::kEnglishFromQwerty);
  log_.clear();
  k.settingView()->qwertyClicked();
  EXPECT_EQ(SettingsStore::standard()->integerForKey("keyboard_switch"), 1);
  EXPECT_EQ(log_, CallLog{"qwerty switchToChinese"});
  EXPECT_EQ(k.settingView(), nullptr);
  EXPECT_FALSE(key->isSelected());

  k.settingClicked(key.get());
  log_.clear();
  k.settingView()->nineKeyClicked();
  EXPECT_EQ(k.state(), KLPanelState::kNineKey);
  // The nine-key choice makes that panel and lays it out twice in portrait, and the keyboard
  // height becomes 253.
  EXPECT_EQ(log_, (CallLog{"make nine", "nine landscape 0", "nine landscape 0"}));
  EXPECT_EQ(k.heightConstraint()->constant(), 253);
  EXPECT_EQ(k.settingView(), nullptr);

  // The panel base's switch goes the same way.
  log_.clear();
  setSwitch(1);
  // With value 1 stored, the panel base's switch returns to the 26-key panel in Chinese, just as
  // the overlay choice does.
  k.switchKeyboard();
  EXPECT_EQ(k.state(), KLPanelState::kQwerty);
  EXPECT_EQ(log_, CallLog{"qwerty switchToChinese"});
}

TEST_F(ControllerDelegateTest, OverlayChoicesAndTheColumnSideOnATablet) {
  KeyboardViewController& k = start(DeviceProfile::iPadMini());
  auto key = platform::Button::create();
  int heard = 0;
  // The observer counts each post of the side-change notification in heard.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "kNotificationiPadLeftRightChanged", [&](const platform::Notification&) { ++heard; });

  k.settingClicked(key.get());
  log_.clear();
  k.settingView()->qwertyClicked();
  // On a tablet, a choice only changes the state of the single panel, and each choice reports that
  // state twice.
  EXPECT_EQ(log_, (CallLog{"tablet state 2", "tablet qwerty switchToChinese", "tablet state 2"}));

  k.settingClicked(key.get());
  // After the 26-key choice, the overlay opens on the tablet's 26-key view.
  EXPECT_EQ(k.settingView()->superview(), tablet_->qwertyView().get());
  log_.clear();
  k.settingView()->nineKeyClicked();
  EXPECT_EQ(log_, (CallLog{"tablet state 1", "tablet resetFrame 0", "tablet state 1"}));
  EXPECT_EQ(k.state(), KLPanelState::kTablet);

  k.settingClicked(key.get());
  KLSettingView* overlay = k.settingView();
  log_.clear();
  overlay->changeDirection();
  // Changing the side lays the tablet out again and posts the notification once. Unlike the
  // keyboard choices, it leaves the overlay open.
  EXPECT_EQ(log_, CallLog{"tablet resetFrame 0"});
  EXPECT_EQ(heard, 1);
  // The side is on disk at once, and the overlay stays open.
  platform::SettingsStore fromDisk(SettingsStore::standard()->filePath());
  EXPECT_EQ(fromDisk.integerForKey("left_or_right"), 1);
  EXPECT_EQ(k.settingView(), overlay);
}

}  // namespace
}  // namespace pavona
