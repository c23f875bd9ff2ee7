// The quick settings overlay by itself, and the in-keyboard information pages.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLMoreSettingView.h"
#include "keyboard/host/KLSettingView.h"
#include "keyboard/host/RNFeedbackViewController.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Rect;
using platform::SettingsStore;

// Each delegate callback is recorded as one string, in call order, so a test can compare the whole
// sequence at once. A keyboard switch is written as "switch " plus the enum's integer value; for
// example, a 26-key tap is reported as "switch 1".
struct Listener : KLSettingViewDelegate {
  std::vector<std::string> calls;
  void settingSwichKeyBoard(KLKeyboardSwitch c) override {
    // The enum is a scoped type, so it is cast to int before std::to_string can format it.
    calls.push_back("switch " + std::to_string(static_cast<int>(c)));
  }
  void moreSetting() override { calls.push_back("more"); }
  void switchDirection(KLSettingView&) override { calls.push_back("direction"); }
};

class KLSettingViewTest : public HostFixture {
 protected:
  // The overlay gets the shared listener and is laid out before it is returned, so every frame a
  // test reads is the one after layout.
  std::shared_ptr<KLSettingView> make(Rect frame) {
    auto view = std::make_shared<KLSettingView>(frame);
    view->setDelegate(&listener_);
    view->layoutIfNeeded();
    return view;
  }
  // Gives "(none)" for a null button or a button with no background image, so an expectation fails
  // with readable text instead of dereferencing null.
  static std::string image(const platform::Button* b) {
    return b && b->backgroundImage() ? b->backgroundImage()->name() : "(none)";
  }
  Listener listener_;
};

// The left margin of the nine-key choice is used as the gap. With a width of 320, the margin, the
// space between the two choices and the space right of the 26-key choice must all be equal.
TEST_F(KLSettingViewTest, PhoneChoicesSplitTheWidthIntoThreeEqualGaps) {
  auto view = make({0, 38, 320, 215});
  const Rect nine = view->nineKeyBtn()->frame(), qwerty = view->qwertyKeyBtn()->frame();
  ASSERT_GT(nine.width(), 0);
  const double gap = nine.x();
  EXPECT_DOUBLE_EQ(qwerty.x() - nine.maxX(), gap);
  EXPECT_DOUBLE_EQ(320 - qwerty.maxX(), gap);
  // The choices are centred in the 215-point height and then lifted 20 points, which leaves room
  // for the rule at y 165 and the "more" button below it.
  EXPECT_DOUBLE_EQ(nine.y(), (215 - nine.height()) / 2 - 20);
  EXPECT_EQ(view->lineLable()->frame(), (Rect{20, 165, 280, 1}));
  EXPECT_EQ(view->moreBtn()->frame(), (Rect{230, 170, 90, 40}));
  // The frame starts 8 points above the overlay and is 223 high, which is 215 + 8, so it still
  // ends at the overlay's bottom edge.
  EXPECT_EQ(view->lineImageView()->frame(), (Rect{0, -8, 320, 223}));
  // A phone gets no side button; only the tablet cases below expect one.
  EXPECT_EQ(view->leftRightBtn(), nullptr);
  EXPECT_EQ(view->moreBtn()->currentTitle(), "更多");
}

TEST_F(KLSettingViewTest, TheStoredChoiceShowsAndEveryTapStoresAndReports) {
  struct Case {
    std::optional<int> stored;
    bool qwertyShown;
  };
  // Stored values 1 and 3 show the 26-key choice as selected. A missing key, 0 and 2 all show the
  // nine-key choice.
  for (const Case& c :
       {Case{std::nullopt, false}, Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.stored.value_or(-1));
    if (c.stored) {
      SettingsStore::standard()->setInteger(*c.stored, "keyboard_switch");
    } else {
      SettingsStore::standard()->removeObjectForKey("keyboard_switch");
    }
    auto view = make({0, 38, 320, 215});
    EXPECT_EQ(image(view->qwertyKeyBtn()), c.qwertyShown ? "26key_select" : "26key_unselect");
    EXPECT_EQ(image(view->nineKeyBtn()), c.qwertyShown ? "ninekey_unselect" : "ninekey_select");
  }
  // Tapping the choice already shown still stores and reports it.
  auto view = make({0, 38, 320, 215});
  // Anything recorded while earlier overlays were made is dropped, so only the four taps below are
  // compared.
  listener_.calls.clear();
  platform::TouchDriver touch(view);
  touch.tap(*view->qwertyKeyBtn());
  touch.tap(*view->qwertyKeyBtn());
  touch.tap(*view->nineKeyBtn());
  touch.tap(*view->moreBtn());
  EXPECT_EQ(listener_.calls,
            (std::vector<std::string>{"switch 1", "switch 1", "switch 0", "more"}));
  // After the mixed taps, the last one decides the selection, and the nine-key choice is stored as
  // 0.
  EXPECT_EQ(view->indexSelect(), KLKeyboardSwitch::kNineKey);
  EXPECT_EQ(image(view->nineKeyBtn()), "ninekey_select");
  // A second store read from the same file shows that the choice was written to disk, not only
  // held in memory.
  SettingsStore fromDisk(SettingsStore::standard()->filePath());
  EXPECT_EQ(fromDisk.integerForKey("keyboard_switch"), 0);
}

// iPad mini places the nine-key choice at (43, 65) and iPad at (23, 53). On both, the 26-key
// choice sits 30 points to the right of it, and the side button sits 38 points to the right of the
// 26-key choice.
TEST_F(KLSettingViewTest, TabletPlacesTheChoicesByModelAndTogglesTheColumnSide) {
  struct Case {
    DeviceProfile device;
    double left, top;
  };
  for (const Case& c :
       {Case{DeviceProfile::iPadMini(), 43, 65}, Case{DeviceProfile::iPad(), 23, 53}}) {
    SCOPED_TRACE(c.device.name);
    useDevice(c.device);
    // Removing the key starts each device from the default side, which shows the
    // setting_ipad_right image.
    SettingsStore::standard()->removeObjectForKey("left_or_right");
    auto view = make({0, 48, 320, 216});
    EXPECT_EQ(view->nineKeyBtn()->frame().origin, (platform::Point{c.left, c.top}));
    EXPECT_EQ(view->qwertyKeyBtn()->frame().x(), view->nineKeyBtn()->frame().maxX() + 30);
    ASSERT_NE(view->leftRightBtn(), nullptr);
    EXPECT_EQ(view->leftRightBtn()->frame().x(), view->qwertyKeyBtn()->frame().maxX() + 38);
    EXPECT_EQ(image(view->leftRightBtn()), "setting_ipad_right");
    listener_.calls.clear();
    // Each call toggles the stored side, 0 to 1 and back to 0, swaps the image, and reports
    // "direction" once.
    view->changeDirection();
    EXPECT_EQ(image(view->leftRightBtn()), "setting_ipad_left");
    EXPECT_EQ(SettingsStore::standard()->integerForKey("left_or_right"), 1);
    view->changeDirection();
    EXPECT_EQ(SettingsStore::standard()->integerForKey("left_or_right"), 0);
    EXPECT_EQ(listener_.calls, (std::vector<std::string>{"direction", "direction"}));
  }
}

// The three are tiles of one size in one row (a narrow third read as a part-drawn tile).
TEST_F(KLSettingViewTest, OnATabletTheThreeButtonsAreAlikeAndEndWithinTheRule) {
  // Two tablet models in two orientations each give four layouts, all checked against the same
  // rules.
  for (const DeviceProfile& device : {DeviceProfile::iPadMini(), DeviceProfile::iPad()}) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(device.name + (landscape ? " landscape" : ""));
      useDevice(device,
                landscape ? platform::Orientation::LandscapeLeft : platform::Orientation::Portrait);
      // The overlay is as wide as the tablet's key panel.
      auto view = make({0, 48, KLIPadInputView::keyPanelWidth(), 216});
      ASSERT_NE(view->leftRightBtn(), nullptr);
      // The rule's horizontal extent is the span that every button must stay within; each button
      // must also match the nine-key choice in size and y.
      const Rect rule = view->lineLable()->frame();
      for (const platform::Button* b :
           {view->nineKeyBtn(), view->qwertyKeyBtn(), view->leftRightBtn()}) {
        EXPECT_GT(b->frame().width(), 0);
        EXPECT_EQ(b->frame().size, view->nineKeyBtn()->frame().size);
        EXPECT_EQ(b->frame().y(), view->nineKeyBtn()->frame().y());
        EXPECT_GE(b->frame().x(), rule.x());
        EXPECT_LE(b->frame().maxX(), rule.maxX());
      }
    }
  }
}

TEST_F(KLSettingViewTest, MoreSettingRowsOpenTheirPagesAndAboutCarriesBothVersions) {
  useDevice(DeviceProfile::iPhone6());
  auto more = std::make_shared<KLMoreSettingView>(Rect{0, 0, 375, 667});
  more->layoutIfNeeded();
  EXPECT_EQ(more->settingTableView().rowTexts(),
            (std::vector<std::string>{"服务协议", "意见反馈", "关于"}));
  platform::TouchDriver touch(more);
  // Each row opens its page over the table; its back button closes it again.
  auto open = [&](int row) {
    touch.tapRow(more->settingTableView(), {0, row});
    loop().runPending();
  };
  open(0);
  ASSERT_NE(more->agreeMent(), nullptr);
  // The opened page is the last subview, so it is drawn above the table.
  EXPECT_EQ(more->subviews().back().get(), more->agreeMent());
  EXPECT_EQ(more->agreeMent()->titleLabel().text(), "服务协议");
  ASSERT_FALSE(more->agreeMent()->webView().loadedURLs().empty());
  EXPECT_NE(more->agreeMent()->webView().loadedURLs()[0].find("agreement.html"), std::string::npos);
  touch.tap(more->agreeMent()->backButton());
  loop().runPending();
  EXPECT_EQ(more->agreeMent()->superview(), nullptr);

  open(1);
  ASSERT_NE(more->feedback(), nullptr);
  EXPECT_EQ(more->feedback()->titleLabel().text(), "意见反馈");
  // The feedback page loads exactly one URL: the HTTP client's base URL followed by the feedback
  // input path.
  EXPECT_EQ(more->feedback()->webView().loadedURLs(),
            std::vector<std::string>{platform::HttpClient::baseURL() + "/v1/feedback/input.do"});
  touch.tap(more->feedback()->backButton());
  loop().runPending();

  open(2);
  ASSERT_NE(more->aboutview(), nullptr);
  const auto& info = platform::Bundle::main()->infoDictionary();
  const std::string text = more->aboutview()->versionLabel().text();
  EXPECT_NE(text.find(platform::Bundle::main()->shortVersionString()), std::string::npos);
  // The build number appears inside full-width brackets, after the short version string.
  EXPECT_NE(text.find("（" + info.at("CFBundleVersion").asString() + "）"), std::string::npos);
  // Dark enough to read on the white page: no lighter than a middle grey.
  const platform::Color ink = more->aboutview()->versionLabel().textColor();
  // Relative luminance uses the 0.2126, 0.7152 and 0.0722 weights. A value of at most 0.45 keeps
  // the text on the dark side of middle grey.
  const double luminance = 0.2126 * ink.red + 0.7152 * ink.green + 0.0722 * ink.blue;
  EXPECT_LE(luminance, 0.45);
  EXPECT_EQ(more->subviews().back().get(), more->aboutview());
}

// The allowed host comes from the app-group setting "server_base_url". Only https links on that
// exact host may load; another host, plain http and the app's own scheme are all refused.
TEST_F(KLSettingViewTest, FeedbackPageStaysOnTheServerHost) {
  SettingsStore::appGroup()->setString("https://feedback.pavona.example", "server_base_url");
  auto page = std::make_shared<RNFeedbackViewController>(Rect{0, 0, 320, 568});
  auto& web = page->webView();
  using platform::NavigationType;
  EXPECT_TRUE(page->shouldStartLoad(web, "https://feedback.pavona.example/v1/x?y=1",
                                    NavigationType::LinkClicked));
  EXPECT_FALSE(page->shouldStartLoad(web, "https://elsewhere.example/v1/feedback/input.do",
                                     NavigationType::LinkClicked));
  EXPECT_FALSE(page->shouldStartLoad(web, "http://feedback.pavona.example/v1/x",
                                     NavigationType::LinkClicked));
  // Everything before the @ is user information, so the real host of this URL is evil.example,
  // even though the text begins with the server's name.
  EXPECT_FALSE(page->shouldStartLoad(web, "https://feedback.pavona.example@evil.example/",
                                     NavigationType::LinkClicked));
  EXPECT_FALSE(page->shouldStartLoad(web, "pavonaKeyBoard://home", NavigationType::Other));
}

TEST_F(KLSettingViewTest, FeedbackTitleBarFollowsTheDeviceTurning) {
  auto page = std::make_shared<RNFeedbackViewController>(Rect{0, 0, 320, 568});
  const double portrait = page->titleBar().frame().width();
  // The keypad's own notice says nothing about the device.
  platform::NotificationCenter::defaultCenter().post("kKLNotificationOrientationChanged", true);
  EXPECT_DOUBLE_EQ(page->titleBar().frame().width(), portrait);
  platform::Environment::setOrientation(platform::Orientation::LandscapeLeft);
  // The keyboard lays its page out again at the turned keyboard's width.
  page->setFrame({0, 0, 568, 320});
  EXPECT_DOUBLE_EQ(page->titleBar().frame().width(), 568);
  EXPECT_GT(page->titleBar().frame().width(), portrait);
  page.reset();  // stops listening
  // Portrait is restored so that later tests start from the default orientation.
  platform::Environment::setOrientation(platform::Orientation::Portrait);
}

}  // namespace
}  // namespace pavona
