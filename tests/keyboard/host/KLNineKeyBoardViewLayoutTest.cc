/*
 * Checks the nine-key panel's geometry and controls on each device class and orientation: the
 * static size rules, key frames derived from the size table, each key's tag, title and kind, the
 * symbol key's font, the orientation notification, when the expand key shows, the expanded grid
 * and the way back, and the numeric panel's height. Panels come from NineKeyFixture's makePanel
 * after useDevice picks the screen. Composing cases feed digits through type() against the
 * fixture's stubbed word table, so each test sets the device and any words before building the
 * panel.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "tests/keyboard/host/NineKeyFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::Rect;

class KLNineKeyBoardViewLayoutTest : public test::NineKeyFixture {};

// Compares field by field with a tolerance, since values such as 137.56875 come from scaling and
// division and may not match exactly.
void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
  EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
  EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Hb is the candidate bar's height, Hr a letter row's and Hk the keyboard's. Row pitch is Hr plus
// a 4-point gap: on 320x568, key 1 sits at bar 40 + 4 = 44 and key 4 at 44 + 51 + 4 = 99.
struct GeometryCase {
  const char* name;
  DeviceProfile device;
  bool landscape;
  double W, frameHeight, Hb, Hr, Hk;
  Rect key1;          // the "@" key, at the size table's width
  double secondRowY;  // y of key 4
  Rect firstCandidate;
  double columnWidth;
};

// The panel rules and where they put the keys, for every device class and orientation.
TEST_F(KLNineKeyBoardViewLayoutTest, PanelRulesAndKeyPlacesOnEveryDevice) {
  // clang-format off
  const GeometryCase cases[] = {
      // name, device, landscape, W, frame height, Hb, Hr, Hk, "@" key, key 4 y,
      // first-candidate button, pinyin column width (from x 3 to a key gap before the keys)
      {"320x480", DeviceProfile::iPhone4s(), false, 320, 253, 40, 51, 253,
       {48, 44, 66, 51}, 99, {0, 0, 116, 95}, 39},
      {"320x480 landscape", DeviceProfile::iPhone4s(), true, 480, 253, 40, 36, 201,
       {72, 44, 99, 36}, 84, {0, 0, 174, 80}, 63},
      {"320x568", DeviceProfile::iPhone5(), false, 320, 253, 40, 51, 253,
       {48, 44, 66, 51}, 99, {0, 0, 116, 95}, 39},
      // The worked example: a 45-high bar from the first candidate's edge, rows 61 apart.
      {"375x667", DeviceProfile::iPhone6(), false, 375, 280, 45, 57, 280,
       {62, 49, 79, 57}, 110, {0, 0, 141, 106}, 55},
      // Turned, the screen is 375 high: the small-phone rules apply, scaled from 667.
      {"375x667 landscape", DeviceProfile::iPhone6(), true, 667, 253, 40, 36, 201,
       {100.05, 44, 137.56875, 36}, 84, {0, 0, 241.7875, 80}, 91.05},
      {"414x736", DeviceProfile::iPhone6Plus(), false, 414, 288, 47, 58, 288,
       {67, 51, 87, 58}, 113, {0, 0, 154, 109}, 60},
      {"iPad", DeviceProfile::iPad(), false, 320, 264, 50, 51, 264,
       {48, 54, 66, 51}, 109, {0, 0, 116, 105}, 39},
      {"iPad landscape", DeviceProfile::iPad(), true, 320, 264, 50, 51, 264,
       {48, 54, 66, 51}, 109, {0, 0, 116, 105}, 39},
      {"iPad mini", DeviceProfile::iPadMini(), false, 360, 297, 50, 60, 297,
       {54, 54, 74.25, 60}, 118, {0, 0, 130.5, 114}, 45},
  };
  // clang-format on
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The device switches first, so the static rules below read the new screen before any panel is
    // built.
    useDevice(c.device, c.landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
    EXPECT_DOUBLE_EQ(KLNineKeyBoardView::panelWidth(), c.W);
    EXPECT_DOUBLE_EQ(KLNineKeyBoardView::frameHeight(), c.frameHeight);
    EXPECT_DOUBLE_EQ(KLNineKeyBoardView::barHeight(), c.Hb);
    EXPECT_DOUBLE_EQ(KLNineKeyBoardView::rowHeight(c.landscape), c.Hr);
    EXPECT_DOUBLE_EQ(KLNineKeyBoardView::keyboardHeight(c.landscape), c.Hk);

    auto panel = makePanel();
    expectRect(panel->frame(), {0, 0, c.W, c.frameHeight});
    // The letter keys take what the table's sizes leave of the width; the gaps stay the
    // table's.
    const double gap = KLSizeUtil::nineKeyWidthMargin();
    // A letter key is never narrower than the table's width; on wider panels it takes a third of
    // what is left after the left offset, three gaps, the option column and 2 points of margin.
    const double keyWidth = std::max(
        c.key1.width(), (c.W - c.key1.x() - 3 * gap - KLSizeUtil::nineKeyOptionWidth() - 2) / 3);
    const Rect key = {c.key1.x(), c.key1.y(), keyWidth, c.key1.height()};
    // Tag 29293 is the "@" key and 29296 is key 4, one row below it.
    expectRect(panel->viewWithTag(29293)->frame(), key);
    EXPECT_NEAR(panel->viewWithTag(29296)->frame().y(), c.secondRowY, 1e-6);
    expectRect(panel->firstCandidateButton().frame(), c.firstCandidate);
    // The main bar runs from the first-candidate button to the panel's right edge.
    expectRect(panel->candidateCollectioView().frame(),
               {c.firstCandidate.width(), 0, c.W - c.firstCandidate.width(), c.Hb});
    const Rect column = panel->verticalCandidateView().frame();
    EXPECT_NEAR(column.x(), 3, 1e-6);
    // The column starts 4 points under the first-candidate button; on 320x568 that is 95 + 4 = 99,
    // the same y as key 4.
    EXPECT_NEAR(column.y(), c.firstCandidate.maxY() + 4, 1e-6);
    EXPECT_NEAR(column.width(), c.columnWidth, 1e-6);
    EXPECT_NEAR(panel->viewWithTag(29296)->frame().x() - column.maxX(), gap, 1e-6);
    // Tag 30296 is the symbol key, so the column ends level with the symbol key's bottom.
    EXPECT_NEAR(column.maxY(), panel->viewWithTag(30296)->frame().maxY(), 1e-6);

    // The bottom row and the option column line up with the letter grid.
    EXPECT_NEAR(panel->viewWithTag(29294)->frame().x() - key.maxX(), gap, 1e-6);
    // Three row pitches below key 1: on 320x568 that is 44 + 3 × 55 = 209, where the space key
    // (29302) and the send key (30295) are expected.
    const double bottomY = key.y() + 3 * (key.height() + 4);
    EXPECT_NEAR(panel->viewWithTag(29302)->frame().x(), key.maxX() + gap, 1e-6);
    EXPECT_NEAR(panel->viewWithTag(29302)->frame().y(), bottomY, 1e-6);
    const Rect del = panel->viewWithTag(29303)->frame();
    // The delete key (29303) takes the fourth column of the top row and is one letter row high.
    EXPECT_NEAR(del.x(), key.x() + 3 * (key.width() + gap), 1e-6);
    EXPECT_NEAR(del.y(), key.y(), 1e-6);
    EXPECT_NEAR(del.height(), c.Hr, 1e-6);
    // However wide the panel, the option column ends near its right edge, as the bars do.
    EXPECT_NEAR(del.maxX(), c.W - 2, 1e-6);
    EXPECT_NEAR(panel->viewWithTag(30295)->frame().y(), key.y() + 3 * (key.height() + 4), 1e-6);
    // The globe key follows the symbol key one gap on and ends with the first column; 中/英
    // is a letter key wide.
    EXPECT_NEAR(panel->viewWithTag(30297)->frame().x(),
                panel->viewWithTag(30296)->frame().maxX() + gap, 1e-6);
    EXPECT_NEAR(panel->viewWithTag(30297)->frame().maxX(), key.maxX(), 1e-6);
    EXPECT_NEAR(panel->viewWithTag(30298)->frame().width(), key.width(), 1e-6);
  }
}

TEST_F(KLNineKeyBoardViewLayoutTest, KeysCarryTheirTagsTitlesAndKinds) {
  auto panel = makePanel();
  struct KeyCase {
    int tag;
    std::optional<std::string> title;
    int kind;
  };
  const KeyCase keys[] = {
      {29293, "@", 7},    {29294, "ABC", 7},         {29300, "TUV", 7},        {29301, "WXYZ", 7},
      {29302, "空格", 6}, {30293, "^_^", 9},         {30294, "123", 9},        {30295, "发送", 11},
      {30296, "符", 10},  {30297, std::nullopt, 10}, {30298, std::nullopt, 8},
  };
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.tag);
    // A key that is not a KLBoardButton makes the cast null, and ASSERT_NE stops this case before
    // the pointer is used.
    auto* key = dynamic_cast<KLBoardButton*>(panel->viewWithTag(k.tag));
    ASSERT_NE(key, nullptr);
    // Titles are optional: the globe and 中/英 keys (30297, 30298) have no normal-state title.
    EXPECT_EQ(key->title(platform::ControlStateNormal), k.title);
    EXPECT_EQ(key->type(), k.kind);
  }
  // The delete key is checked separately because it is a KLDeleteBtn and has no kind in the table
  // above.
  EXPECT_NE(dynamic_cast<KLDeleteBtn*>(panel->viewWithTag(29303)), nullptr);
  EXPECT_EQ(panel->okButton(), panel->viewWithTag(30295));
  EXPECT_EQ(panel->periodButton(), panel->viewWithTag(29293));
  // Idle: the first-candidate button covers the "@" key.
  EXPECT_FALSE(panel->firstCandidateButton().isHidden());
  EXPECT_TRUE(panel->periodButton()->isHidden());
  // Nine input keys, ten digits and 32 emoticons are expected on a freshly built panel.
  EXPECT_EQ(panel->inputArray().size(), 9u);
  EXPECT_EQ(panel->numberArray().size(), 10u);
  EXPECT_EQ(panel->emotionArray()->size(), 32u);
}

TEST_F(KLNineKeyBoardViewLayoutTest, SymbolKeyTitleFontOnTheLargePhone) {
  useDevice(DeviceProfile::iPhone6Plus());
  auto panel = makePanel();
  const auto& font = static_cast<platform::Button*>(panel->viewWithTag(30296))->titleLabel().font();
  EXPECT_EQ(font.name, "HelveticaNeue-Light");
  EXPECT_DOUBLE_EQ(font.pointSize, 19);
}

TEST_F(KLNineKeyBoardViewLayoutTest, TurningPostsTheOrientationAndRelaysTheKeys) {
  useDevice(DeviceProfile::iPhone5());
  auto panel = makePanel();
  bool heard = false;
  bool value = false;
  // The observer captures heard and value by reference; n.object must hold a bool, or
  // std::any_cast throws std::bad_any_cast.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kKLNotificationOrientationChanged, [&](const platform::Notification& n) {
        heard = true;
        value = std::any_cast<bool>(n.object);
      });
  // The device turns before setLandscape, so the panel is expected at the landscape width of 568
  // on this phone.
  useDevice(DeviceProfile::iPhone5(), Orientation::LandscapeLeft);
  panel->setLandscape(true);
  EXPECT_TRUE(heard);
  EXPECT_TRUE(value);
  EXPECT_TRUE(panel->isLandscape());
  expectRect(panel->frame(), {0, 0, 568, 253});
  // Letter keys are 36 high in landscape, rows 40 apart.
  EXPECT_DOUBLE_EQ(panel->viewWithTag(29293)->frame().height(), 36);
  // The 36-high keys plus the 4-point gap give the 40-point pitch.
  EXPECT_DOUBLE_EQ(panel->viewWithTag(29296)->frame().y() - panel->viewWithTag(29293)->frame().y(),
                   40);
}

// The expand key shows for more than five candidates while composing and always for the
// emoticon and symbol lists; the bar then stops where the key starts.
TEST_F(KLNineKeyBoardViewLayoutTest, ExpandKeyVisibilityAndTheBarBesideIt) {
  useDevice(DeviceProfile::iPhone6());
  // Stub entries take the form "hanzi:pinyin"; one hit for 64 is enough to enter composing.
  search_->words["64"] = {"你:ni"};
  auto panel = makePanel();
  auto& expand = panel->expandButton();
  auto& bar = panel->candidateCollectioView();
  type(*panel, "64");
  ASSERT_EQ(panel->status(), KLNineKeyBoardView::kComposing);

  // Builds n one-letter candidates starting from 'a'; only the count matters here.
  auto list = [](int n) {
    auto l = std::make_shared<KLCandidateList>();
    for (int i = 0; i < n; ++i) l->emplace_back(std::string(1, static_cast<char>('a' + i)));
    return l;
  };
  // Five candidates fit, so the key stays hidden and the bar reaches the 375-point screen edge.
  panel->updateMainCandidateBar(list(5));
  panel->resetCandidateViews(false);
  EXPECT_TRUE(expand.isHidden());
  EXPECT_DOUBLE_EQ(bar.frame().maxX(), 375);

  panel->updateMainCandidateBar(list(6));
  panel->resetCandidateViews(false);
  EXPECT_FALSE(expand.isHidden());
  EXPECT_LE(bar.frame().maxX(), expand.frame().x() + 1e-6);

  // In the emoticon list the bar starts at x 0, the first-candidate button hides and the "@" key
  // shows in its place.
  panel->optionButtonTapped(key(*panel, KLNineKeyBoardView::kEmotionTag));
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kEmoticons);
  EXPECT_FALSE(expand.isHidden());
  EXPECT_LE(bar.frame().maxX(), expand.frame().x() + 1e-6);
  EXPECT_DOUBLE_EQ(bar.frame().x(), 0);
  EXPECT_TRUE(panel->firstCandidateButton().isHidden());
  EXPECT_FALSE(panel->periodButton()->isHidden());
}

TEST_F(KLNineKeyBoardViewLayoutTest, ExpandedGridAndBack) {
  useDevice(DeviceProfile::iPhone6());
  search_->words["644"] = {"你:ni", "米:mi", "尼:ni", "泥:ni", "逆:ni", "腻:ni"};
  auto panel = makePanel();
  type(*panel, "644");
  // expandCandidate toggles, so the second call below collapses the grid again.
  panel->expandCandidate();
  EXPECT_EQ(panel->candidateStatus(), KLCandidateStatus::kExpanded);
  auto& grid = panel->candidateCollectioView();
  EXPECT_EQ(grid.type(), KLCandidateLayoutType::kGrid);
  // Expanded on 375x667, the grid fills from under the 45-high bar to the panel's 280-point foot,
  // leaving the bottom 45 points to the strip.
  expectRect(grid.frame(), {0, 45, 375, 280 - 45});
  auto& strip = panel->verticalCandidateView();
  EXPECT_EQ(strip.type(), KLCandidateLayoutType::kExpandedStrip);
  expectRect(strip.frame(), {0, 280 - 45, 375, 45});
  EXPECT_FALSE(strip.isHidden());
  EXPECT_FALSE(panel->expandedDeleteButton().isHidden());
  EXPECT_FALSE(panel->firstCandidateButton().isEnabled());

  panel->expandCandidate();
  EXPECT_EQ(panel->candidateStatus(), KLCandidateStatus::kCollapsed);
  EXPECT_EQ(grid.type(), KLCandidateLayoutType::kStrip);
  EXPECT_EQ(strip.type(), KLCandidateLayoutType::kColumn);
  EXPECT_TRUE(panel->expandedDeleteButton().isHidden());
  // Collapsed, the bar starts again after the 141-wide first-candidate button.
  EXPECT_DOUBLE_EQ(grid.frame().x(), 141);
}

TEST_F(KLNineKeyBoardViewLayoutTest, ExpandedListsHaveNoStripAndNoDeleteKey) {
  // The emoticon and symbol lists have no spelling strip, so nothing is reserved below the grid.
  for (int tag : {KLNineKeyBoardView::kEmotionTag, KLNineKeyBoardView::kSymbolTag}) {
    SCOPED_TRACE(tag);
    auto panel = makePanel();
    panel->optionButtonTapped(key(*panel, tag));
    panel->expandCandidate();
    EXPECT_TRUE(panel->verticalCandidateView().isHidden());
    EXPECT_TRUE(panel->expandedDeleteButton().isHidden());
    EXPECT_EQ(panel->candidateCollectioView().contentInset().bottom, 0);
  }
}

TEST_F(KLNineKeyBoardViewLayoutTest, NumericPanelHeightInStatusTwo) {
  struct Case {
    DeviceProfile device;
    bool landscape;
    double height;
  };
  // Each expected height equals Hk for the same device and orientation in the geometry cases
  // above.
  const Case cases[] = {
      {DeviceProfile::iPhone5(), true, 201},   // lower than the 253-high panel
      {DeviceProfile::iPhone5(), false, 253},  // portrait: the panel's own height
      {DeviceProfile::iPhone6(), false, 280},
  };
  for (const Case& c : cases) {
    useDevice(c.device, c.landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
    auto panel = makePanel();
    panel->optionButtonTapped(key(*panel, KLNineKeyBoardView::kNumberTag));
    // The numeric view is made on demand; the ASSERT stops the case if the number key made none.
    ASSERT_TRUE(panel->numericViewIfCreated());
    EXPECT_FALSE(panel->numericViewIfCreated()->isHidden());
    EXPECT_DOUBLE_EQ(panel->numericViewIfCreated()->frame().height(), c.height);
    panel->layoutIfNeeded();
  }
}

}  // namespace
}  // namespace pavona
