// Geometry of the QWERTY panel: the worked tables per screen class, the landscape worked
// example, the tablet, and relayouts that must not drift.
#include <map>
#include <memory>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLNumericInputView.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::Rect;

constexpr double kTol = 1e-3;
constexpr int Q = KL26KeyBoardView::kFirstKeyTag;

class KL26KeyBoardViewLayoutTest : public HostFixture {
 protected:
  // A panel made as the controller makes it, for "keyboard_switch" `stored`.
  std::shared_ptr<KL26KeyBoardView> makePanel(int stored, bool landscape = false) {
    platform::SettingsStore::standard()->setInteger(stored, "keyboard_switch");
    const int status = stored == 1 ? 1 : 0;
    auto panel = std::make_shared<KL26KeyBoardView>(Rect{
        0, 0, KL26KeyBoardView::layoutWidth(), KL26KeyBoardView::panelHeight(status, landscape)});
    panels_.push_back(panel);
    return panel;
  }
  // Laid out as the run loop would before the trees go.
  void TearDown() override {
    for (auto& p : panels_) p->layoutIfNeeded();
  }
  std::vector<std::shared_ptr<KL26KeyBoardView>> panels_;

  static std::map<const platform::View*, Rect> keyFrames(const KL26KeyBoardView& panel) {
    std::map<const platform::View*, Rect> frames;
    for (const auto& v : panel.keyView()->subviews()) frames[v.get()] = v->frame();
    return frames;
  }
};

// Construction in portrait on each phone class, both modes: the worked values. Chinese and
// English have one bar row and the same key places: the third row is placed for eight keys in
// both, Chinese hiding "@" (switching moves no key).
TEST_F(KL26KeyBoardViewLayoutTest, PortraitConstructionFollowsTheWorkedTable) {
  struct Case {
    DeviceProfile device;
    double keyWidth, pitch, keyHeight, margin;
    double rows[4];
    double chineseStart, chineseShift, englishStart, englishShift, keysBottom;
    double bar, height;
  };
  const Case cases[] = {
      {DeviceProfile::iPhone6Plus(),
       35.2,
       41.2,
       46,
       4,
       {13, 73, 133, 192},
       46.4,
       34.7,
       46.4,
       34.7,
       238,
       47,
       288},
      {DeviceProfile::iPhone6(),
       31.7,
       37.7,
       45,
       2,
       {13, 71, 129, 186},
       39.65,
       32.575,
       39.65,
       32.575,
       231,
       45,
       280},
      {DeviceProfile::iPhone5(), 28, 32, 41, 2, {7, 61, 115, 168}, 34, 28, 34, 28, 209, 40, 253},
  };
  for (const Case& c : cases) {
    for (int stored : {1, 3}) {
      SCOPED_TRACE(c.device.name + (stored == 1 ? " Chinese" : " English"));
      useDevice(c.device);
      auto panel = makePanel(stored);
      const bool chinese = stored == 1;
      const double width = panel->bounds().width();
      EXPECT_NEAR(panel->frame().height(), c.height, kTol);
      auto rowY = [&](int r) { return c.rows[r]; };
      EXPECT_NEAR(panel->candidateHeight(), c.bar, kTol);
      EXPECT_NEAR(panel->keyView()->frame().y(), panel->candidateHeight(), kTol);
      const Rect q = panel->key(Q)->frame();
      EXPECT_NEAR(q.x(), c.margin, kTol);
      EXPECT_NEAR(q.width(), c.keyWidth, kTol);
      EXPECT_NEAR(q.height(), c.keyHeight, kTol);
      EXPECT_NEAR(panel->key(Q + 1)->frame().x() - q.x(), c.pitch, kTol);
      EXPECT_NEAR(q.y(), rowY(0), kTol);
      EXPECT_NEAR(panel->key(Q + 10)->frame().y(), rowY(1), kTol);
      EXPECT_NEAR(panel->key(Q + 19)->frame().y(), rowY(2), kTol);
      EXPECT_NEAR(panel->symbolBtn()->frame().y(), rowY(3), kTol);
      EXPECT_NEAR(panel->symbolBtn()->frame().maxY(), rowY(3) + c.keyHeight, kTol);
      EXPECT_NEAR(panel->symbolBtn()->frame().maxY(), c.keysBottom, kTol);
      const double start = chinese ? c.chineseStart : c.englishStart;
      const double shift = chinese ? c.chineseShift : c.englishShift;
      EXPECT_NEAR(panel->key(Q + 19)->frame().x(), start, kTol);
      EXPECT_NEAR(panel->shiftEngBtn()->frame().width(), shift, kTol);
      EXPECT_EQ(panel->commaBtn()->frame(), panel->shiftEngBtn()->frame());
      // Delete ends at the margin; in Chinese it also covers the place of the hidden "@".
      EXPECT_NEAR(panel->backspaceBtn()->frame().maxX(), width - c.margin, kTol);
      EXPECT_NEAR(panel->backspaceBtn()->frame().x(),
                  chinese ? start + 7 * c.pitch : width - shift - c.margin, kTol);
      EXPECT_NEAR(panel->atBtn()->frame().x(), start + 7 * c.pitch, kTol);
      // The space bar is the bottom row's widest key; the OK key ends half a gap before the
      // panel's right edge.
      EXPECT_GT(panel->blankBtn()->frame().width(), panel->chineseEngBtn()->frame().width());
      EXPECT_GT(panel->blankBtn()->frame().width(), panel->okBtn()->frame().width());
      EXPECT_GT(panel->okBtn()->frame().width(), 0);
      EXPECT_LT(panel->okBtn()->frame().maxX(), width);
      // Mode-dependent keys.
      EXPECT_EQ(panel->commaBtn()->isHidden(), !chinese);
      EXPECT_EQ(panel->atBtn()->isHidden(), chinese);
      EXPECT_EQ(panel->atBtn()->isEnabled(), !chinese);
      EXPECT_EQ(panel->pointBtn()->title(), chinese ? " 。" : ".");
    }
  }
}

// A landscape screen 667 by 375 (the small class), English, after the controller's relayout.
// The keys widen with the screen and the sizes across keep their proportion to them (the
// pitch against the 320-point phone's 32), so every row keeps the key gap and stays centred.
TEST_F(KL26KeyBoardViewLayoutTest, LandscapeRelayoutMatchesTheWorkedExample) {
  useDevice(DeviceProfile::iPhone6(), Orientation::LandscapeLeft);
  auto panel = makePanel(3, true);
  panel->setCurrentLandscape(true);
  panel->initToEnglish();

  EXPECT_NEAR(KL26KeyBoardView::horizontalFactor(), 1.77867, kTol);
  EXPECT_NEAR(KL26KeyBoardView::verticalFactor(), 161.0 / 213, 1e-9);
  EXPECT_NEAR(panel->frame().height(), 201, kTol);
  EXPECT_NEAR(panel->frame().width(), 667, kTol);
  EXPECT_NEAR(panel->candidateHeight(), 40, kTol);
  EXPECT_NEAR(panel->candidateView()->frame().height(), 40, kTol);
  const Rect q = panel->key(Q)->frame();
  EXPECT_NEAR(q.width(), 62.7, kTol);
  EXPECT_NEAR(q.height(), 30.991, kTol);
  EXPECT_NEAR(panel->key(Q + 1)->frame().x() - q.x(), 66.7, kTol);
  EXPECT_NEAR(q.y(), 5.291, kTol);
  EXPECT_NEAR(panel->key(Q + 10)->frame().y(), 46.108, kTol);
  EXPECT_NEAR(panel->key(Q + 19)->frame().y(), 86.925, kTol);
  EXPECT_NEAR(panel->symbolBtn()->frame().y(), 126.742, kTol);
  EXPECT_NEAR(panel->symbolBtn()->frame().height(), 30.991 + 1, kTol);
  EXPECT_NEAR(panel->shiftEngBtn()->frame().width(), 62.7, kTol);
  EXPECT_NEAR(panel->key(Q + 19)->frame().x(), 68.7, kTol);
  EXPECT_NEAR(panel->backspaceBtn()->frame().x(), 602.3, kTol);
  EXPECT_NEAR(panel->key(Q + 10)->frame().x(), 35.35, kTol);
  EXPECT_NEAR(panel->blankBtn()->frame().width(), 68 * 66.7 / 32, kTol);
  EXPECT_NEAR(panel->chineseEngBtn()->frame().width(), 58 * 66.7 / 32, kTol);
  EXPECT_FALSE(panel->atBtn()->isHidden());
}

// Panel and bar heights a relayout gives, by device, mode and orientation.
TEST_F(KL26KeyBoardViewLayoutTest, RelayoutHeightsByDeviceModeAndOrientation) {
  struct Case {
    DeviceProfile device;
    Orientation orientation;
    int stored;
    double height, bar;
  };
  const Case cases[] = {
      {DeviceProfile::iPhone6(), Orientation::Portrait, 1, 280, 45},
      {DeviceProfile::iPhone6(), Orientation::Portrait, 3, 280, 45},
      {DeviceProfile::iPhone6Plus(), Orientation::Portrait, 1, 288, 47},
      {DeviceProfile::iPhone6Plus(), Orientation::Portrait, 3, 288, 47},
      {DeviceProfile::iPhone5(), Orientation::Portrait, 1, 253, 40},
      {DeviceProfile::iPhone5(), Orientation::LandscapeLeft, 1, 201, 40},
      {DeviceProfile::iPhone5(), Orientation::LandscapeLeft, 3, 201, 40},
      {DeviceProfile::iPhoneAppOnIpad(), Orientation::Portrait, 1, 253, 40},
      {DeviceProfile::iPad(), Orientation::Portrait, 1, 264, 50},
      {DeviceProfile::iPad(), Orientation::LandscapeLeft, 3, 264, 50},
      {DeviceProfile::iPadMini(), Orientation::Portrait, 3, 297, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.name + " stored " + std::to_string(c.stored));
    useDevice(c.device, c.orientation);
    const bool landscape = c.orientation != Orientation::Portrait;
    auto panel = makePanel(c.stored, landscape);
    panel->setCurrentLandscape(landscape);
    if (c.stored == 1) {
      panel->initToChinese();
    } else {
      panel->initToEnglish();
    }
    EXPECT_NEAR(panel->frame().height(), c.height, kTol);
    EXPECT_NEAR(panel->candidateView()->frame().height(), c.bar, kTol);
    EXPECT_NEAR(panel->keyView()->frame().y(), c.bar, kTol);
    EXPECT_NEAR(panel->keyView()->frame().height(), c.height - c.bar, kTol);
  }
}

// The tablet's panel is 320 wide and never scaled by a relayout: landscape keys are the
// portrait keys.
TEST_F(KL26KeyBoardViewLayoutTest, TabletRelayoutIgnoresOrientation) {
  useDevice(DeviceProfile::iPad());
  auto panel = makePanel(1);
  panel->initToChinese();
  const auto portrait = keyFrames(*panel);
  EXPECT_NEAR(panel->frame().width(), 320, kTol);
  EXPECT_TRUE(panel->iPadMode());
  EXPECT_EQ(panel->pinyinLabel()->superview(), nullptr);

  platform::Environment::setOrientation(Orientation::LandscapeLeft);
  panel->setCurrentLandscape(true);
  panel->initToChinese();
  EXPECT_EQ(keyFrames(*panel), portrait);
}

// Turning to landscape and back, and switching mode and back, leaves every key where it was.
TEST_F(KL26KeyBoardViewLayoutTest, RelayoutsDoNotDrift) {
  for (const DeviceProfile& device :
       {DeviceProfile::iPhone5(), DeviceProfile::iPhone6(), DeviceProfile::iPhone6Plus()}) {
    SCOPED_TRACE(device.name);
    useDevice(device);
    auto panel = makePanel(1);
    panel->setCurrentLandscape(false);
    panel->initToChinese();
    const auto frames = keyFrames(*panel);
    const Rect panelFrame = panel->frame();

    platform::Environment::setOrientation(Orientation::LandscapeLeft);
    panel->setCurrentLandscape(true);
    panel->initToChinese();
    EXPECT_NE(keyFrames(*panel), frames);
    platform::Environment::setOrientation(Orientation::Portrait);
    panel->setCurrentLandscape(false);
    panel->initToChinese();
    EXPECT_EQ(keyFrames(*panel), frames);
    EXPECT_EQ(panel->frame(), panelFrame);

    panel->initToEnglish();
    panel->initToChinese();
    EXPECT_EQ(keyFrames(*panel), frames);
  }
}

// English entered from the nine-key panel keeps the panel's size, takes the one bar row and
// keeps the "@" key; a relayout also removes the mail list's close key.
TEST_F(KL26KeyBoardViewLayoutTest, NineKeyEnglishRelayoutKeepsTheFrame) {
  useDevice(DeviceProfile::iPhone6());
  auto panel = makePanel(0);
  panel->setFrame({0, 0, 375, 280});
  panel->atBtnClicked();
  ASSERT_NE(panel->atCloseBtn(), nullptr);
  panel->setCeStatus(2);
  panel->resetLayoutByLandscape(false);
  EXPECT_EQ(panel->frame(), (Rect{0, 0, 375, 280}));
  EXPECT_NEAR(panel->candidateHeight(), 45, kTol);
  // As in the panel's first layout: a relayout (a turn) hid it.
  EXPECT_FALSE(panel->atBtn()->isHidden());
  EXPECT_TRUE(panel->atBtn()->isEnabled());
  EXPECT_EQ(panel->atCloseBtn(), nullptr);
}

// An open numeric panel follows the panel's size on a phone.
TEST_F(KL26KeyBoardViewLayoutTest, ShownNumericPanelFollowsTheRelayout) {
  useDevice(DeviceProfile::iPhone6());
  auto panel = makePanel(3);
  panel->initToEnglish();
  panel->numberBtnClicked();
  ASSERT_FALSE(panel->numericViewIfCreated()->isHidden());
  platform::Environment::setOrientation(Orientation::LandscapeLeft);
  panel->setCurrentLandscape(true);
  panel->initToEnglish();
  EXPECT_EQ(panel->numericViewIfCreated()->frame(), panel->bounds());
  EXPECT_EQ(panel->subviews().back(), panel->numericViewIfCreated());

  // Closed, it misses the turn back; opened again it is as wide as the panel.
  panel->numberBtnClicked();
  platform::Environment::setOrientation(Orientation::Portrait);
  panel->setCurrentLandscape(false);
  panel->initToEnglish();
  panel->numberBtnClicked();
  EXPECT_EQ(panel->numericViewIfCreated()->frame(), (Rect{0, 0, 375, 280}));
}

}  // namespace
}  // namespace pavona
