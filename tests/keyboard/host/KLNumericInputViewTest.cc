/*
 * Tests a numeric input panel placed inside a host view. The fixture builds a host of a given
 * size, adds the panel, wires a recording delegate and shows the panel. The tests then check key
 * frames against worked numbers for several devices, that every key tap reaches the delegate, that
 * showing refits the panel only inside a superview, the send key's title, and the background
 * images chosen for tablet and pad keys. The host is laid out before it is replaced and again at
 * teardown.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLNumericInputView.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Rect;

// Records each delegate callback as one string, in call order. Entered text gets a "+" prefix, so
// "+0" means the text "0" was entered and cannot be confused with the named actions such as
// "back".
struct RecordingDelegate : KLNumericInputViewDelegate {
  std::vector<std::string> calls;
  void numericInputSend() override { calls.push_back("send"); }
  void numericInputBackspace() override { calls.push_back("backspace"); }
  void numericInputGoBack() override { calls.push_back("back"); }
  void numericInputInputString(const std::string& text) override { calls.push_back("+" + text); }
  void numericInputDismissKeyboard() override { calls.push_back("dismiss"); }
  void threeTapAction() override { calls.push_back("hint"); }
};

class KLNumericInputViewTest : public HostFixture {
 protected:
  // A key panel with the numeric panel inside it, shown.
  std::shared_ptr<KLNumericInputView> makePanel(double width, double height) {
    // Lays out the previous host before it is dropped, just as the destructor does for the last
    // one.
    if (host_) host_->layoutIfNeeded();
    host_ = std::make_shared<platform::View>(Rect{0, 0, width, height});
    auto panel = std::make_shared<KLNumericInputView>(host_->bounds());
    host_->addSubview(panel);
    // Takes the address of a fixture member; host_ is declared after delegate_, so the host and
    // its panel are destroyed before the delegate.
    panel->setDelegate(&delegate_);
    // Shown only after it is added to the host, because showing inside a superview refits the
    // panel to the host's bounds.
    panel->setHidden(false);
    return panel;
  }
  // The keys' titles are placed by layout, as the run loop would before the next frame.
  ~KLNumericInputViewTest() override {
    if (host_) host_->layoutIfNeeded();
  }

  RecordingDelegate delegate_;
  std::shared_ptr<platform::View> host_;
};

TEST_F(KLNumericInputViewTest, LayoutOfTheWorkedExample) {
  useDevice(DeviceProfile::iPhone6());
  auto panel = makePanel(375, 253);
  auto frame = [&](int tag) { return panel->viewWithTag(tag)->frame(); };
  // Symbol row 45 high, seven keys of W / 7.
  EXPECT_NEAR(frame(1004).x(), 3 * 375.0 / 7, 1e-9);
  EXPECT_DOUBLE_EQ(frame(1007).height(), 45);
  // 61 points are taken from the width for the 2-point left margin, a 4-point gap, the 53-wide
  // right column and a 2-point right margin, so KW = 314 / 3 ≈ 104.67. Rows are KH = 50.25 apart
  // with no gap, starting at 49 = 45 + 4.
  const double KW = (375.0 - 61) / 3, KH = 50.25;
  struct Case {
    int tag;
    double x, y;
  };
  // Tag 1051 + n is digit n. 1 is at the top left, 5 sits in the middle of the second row and 9
  // ends the third row, so the digits run left to right from the top. 0, back (1061) and "."
  // (1062) form the bottom row at y = 49 + 3 × 50.25 = 199.75.
  for (const Case& c : {Case{1051 + 5, 2 + KW, 99.25}, Case{1051, 2 + KW, 199.75},
                        Case{1051 + 1, 2, 49}, Case{1051 + 9, 2 + 2 * KW, 49 + 2 * KH},
                        Case{1061, 2, 199.75}, Case{1062, 2 + 2 * KW, 199.75}}) {
    SCOPED_TRACE(c.tag);
    EXPECT_NEAR(frame(c.tag).x(), c.x, 1e-9);
    EXPECT_NEAR(frame(c.tag).y(), c.y, 1e-9);
    EXPECT_NEAR(frame(c.tag).width(), KW, 1e-9);
    EXPECT_NEAR(frame(c.tag).height(), KH, 1e-9);
  }
  // Delete and send share the right column, each 98 high with a 5-point gap: 49 to 147, then 152
  // to 250.
  EXPECT_EQ(frame(1063), (Rect{320, 49, 53, 98}));
  EXPECT_EQ(frame(1064), (Rect{320, 152, 53, 98}));
  // The separators sit on the right edge of the six symbol keys, one pixel wide.
  ASSERT_EQ(panel->separatorArray().size(), 6u);
  // The first separator sits at 375 / 7 − 0.5 ≈ 53.07, which is 0.5 wide and spans the 45-high
  // symbol row.
  EXPECT_EQ(panel->separatorArray()[0]->frame, (Rect{375.0 / 7 - 0.5, 0, 0.5, 45}));
}

TEST_F(KLNumericInputViewTest, SymbolRowHeightByScreen) {
  struct Case {
    const char* name;
    DeviceProfile profile;
    double T;
  };
  // T is the symbol row height for each device; the pad's first row starts 4 points below it.
  for (const Case& c :
       {Case{"4s", DeviceProfile::iPhone4s(), 40}, Case{"5", DeviceProfile::iPhone5(), 40},
        Case{"6", DeviceProfile::iPhone6(), 45}, Case{"6+", DeviceProfile::iPhone6Plus(), 47},
        Case{"ipad", DeviceProfile::iPad(), 50},
        Case{"app", DeviceProfile::iPhoneAppOnIpad(), 40}}) {
    SCOPED_TRACE(c.name);
    useDevice(c.profile);
    auto panel = makePanel(320, 253);
    EXPECT_DOUBLE_EQ(panel->viewWithTag(1001)->frame().height(), c.T);
    EXPECT_DOUBLE_EQ(panel->viewWithTag(1063)->frame().y(), c.T + 4);
  }
}

TEST_F(KLNumericInputViewTest, EveryKeyReachesTheDelegate) {
  useDevice(DeviceProfile::iPhone6());
  auto panel = makePanel(375, 253);
  // Drives touches through the host, so taps are hit-tested down to the panel's keys.
  platform::TouchDriver driver(host_);
  struct Case {
    int tag;
    const char* call;
  };
  for (const Case& c :
       {Case{1001, "+/"}, Case{1002, "++"}, Case{1003, "+-"}, Case{1004, "+*"}, Case{1005, "+%"},
        Case{1006, "+="}, Case{1007, "dismiss"}, Case{1051, "+0"}, Case{1058, "+7"},
        Case{1061, "back"}, Case{1062, "+."}, Case{1063, "backspace"}, Case{1064, "send"}}) {
    SCOPED_TRACE(c.tag);
    delegate_.calls.clear();
    driver.tap(*panel->viewWithTag(c.tag));
    driver.wait(0.5);
    EXPECT_EQ(delegate_.calls, std::vector<std::string>{c.call});
  }
  // A left swipe on the delete key deletes once (its touch) and nothing more here.
  delegate_.calls.clear();
  platform::Point p = driver.centerOf(*panel->viewWithTag(1063));
  // Swipes 80 points to the left, starting from the delete key's center.
  driver.swipe(p, {p.x - 80, p.y});
  EXPECT_EQ(delegate_.calls, std::vector<std::string>{"backspace"});
  // The first triple tap on the delete key asks for the hint.
  driver.wait(0.5);
  delegate_.calls.clear();
  driver.tap(*panel->viewWithTag(1063), 3);
  // Each of the three taps deletes once, and the third one also asks for the hint.
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"backspace", "backspace", "hint"}));
}

TEST_F(KLNumericInputViewTest, ShowingAndHidingRefitsOnlyInsideASuperview) {
  useDevice(DeviceProfile::iPhone5());
  // Built with no superview, so showing or hiding cannot refit it yet.
  auto panel = std::make_shared<KLNumericInputView>(Rect{0, 0, 100, 100});
  panel->setHidden(true);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 100, 100}));
  auto host = std::make_shared<platform::View>(Rect{0, 0, 320, 253});
  host->addSubview(panel);
  panel->setHidden(false);
  // Once inside the host, showing fits the frame to the host's 320 × 253 bounds; the send key then
  // starts 55 points from the right edge (53 wide plus a 2-point margin).
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 320, 253}));
  EXPECT_DOUBLE_EQ(panel->viewWithTag(1064)->frame().x(), 320 - 55);
  host->layoutIfNeeded();
}

TEST_F(KLNumericInputViewTest, SendTitleFollowsTheReturnKey) {
  useDevice(DeviceProfile::iPhone5());
  auto panel = makePanel(320, 253);
  EXPECT_EQ(panel->sendButton()->title(), "发送");
  panel->setOkButtonTitle("搜索");
  EXPECT_EQ(panel->sendButton()->title(), "搜索");
}

TEST_F(KLNumericInputViewTest, TabletCornerFollowsTheCandidateColumnSide) {
  useDevice(DeviceProfile::iPad());
  auto panel = makePanel(320, 264);
  auto background = [&](int tag) {
    // Casts to Button to read the name of the background image set on the key with this tag.
    return static_cast<platform::Button*>(panel->viewWithTag(tag))->backgroundImage()->name();
  };
  // Absent reads 0: the "/" key takes the right-hand column's background.
  EXPECT_EQ(background(1001), "right_candidate_ipad_back");
  EXPECT_EQ(background(1007), "candidate_back_single");
  // The setting only takes effect after reloadFrame; with value 1 the dismiss key (1007) gets the
  // selected corner.
  platform::SettingsStore::standard()->setInteger(1, "left_or_right");
  panel->reloadFrame();
  EXPECT_EQ(background(1007), "candidate_ipad_select");
  EXPECT_EQ(background(1001), "candidate_back_single");  // the old side is restored
  // Phones never read the setting.
  useDevice(DeviceProfile::iPhone6());
  // The setting is still 1 here, so a plain background on this phone shows the setting was not
  // read.
  auto phone = makePanel(375, 253);
  EXPECT_EQ(static_cast<platform::Button*>(phone->viewWithTag(1007))->backgroundImage()->name(),
            "candidate_back_single");
}

TEST_F(KLNumericInputViewTest, PadBackgroundTable) {
  struct Case {
    const char* title;
    const char* normal;
    const char* pressed;
  };
  // Covers the pad's corners, edges and center, plus 返回 and "." on the bottom row. The side keys 7
  // and 9 reuse the center's pressed image.
  for (const Case& c : {Case{"1", "number_left_top", "number_left_top_press"},
                        Case{"5", "number_center", "number_center_pressed"},
                        Case{"3", "number_right_top", "number_right_top_press"},
                        Case{"7", "number_left", "number_center_pressed"},
                        Case{"9", "number_right", "number_center_pressed"},
                        Case{"返回", "number_left_bottom", "number_bottom_left_press"},
                        Case{"0", "number_bottom_center", "number_bottom_center_pressed"},
                        Case{".", "number_right_bottom", "number_bottom_right_press"}}) {
    SCOPED_TRACE(c.title);
    auto normal = KLNumericInputView::backgroundImageWithNumber(c.title, false);
    auto pressed = KLNumericInputView::backgroundImageWithNumber(c.title, true);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(normal->name(), c.normal);
    EXPECT_EQ(pressed->name(), c.pressed);
    EXPECT_TRUE(normal->resizable());
  }
  // Any title that is not a pad key, including the two-digit "10", yields no image.
  EXPECT_EQ(KLNumericInputView::backgroundImageWithNumber("x", false), nullptr);
  EXPECT_EQ(KLNumericInputView::backgroundImageWithNumber("10", false), nullptr);
}

}  // namespace
}  // namespace pavona
