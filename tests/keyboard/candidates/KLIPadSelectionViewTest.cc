/*
 * Tests the tablet candidate strip: its keyboard height per device, and the frames of the
 * first-candidate card, the top strip or grid, the side column and the expand key for each side
 * and status. It also covers how the status moves with new lists and the expand key, and where
 * taps end up. Taps are relayed to whichever key panel is current; RecordingPanel is set as that
 * panel and logs what it receives, the kind depending on whether it answers as a nine-key panel.
 * The side comes from the left_or_right setting, and each strip is placed in a root view so
 * simulated touches reach it.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLIPadSelectionView.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using namespace pavona::testing;
using platform::DeviceProfile;
using platform::Rect;

/// A key panel that records what the strip relays to it.
class RecordingPanel : public KLIPadKeyPanel {
 public:
  // nineKey_ decides what isNineKeyPanel answers, which picks between the select/input messages
  // and the left messages the tests expect.
  explicit RecordingPanel(bool nineKey) : nineKey_(nineKey) {}
  void selectCandidateAtIndex(int index) override {
    messages.push_back("select " + std::to_string(index));
  }
  void selectLeftCandidateAtIndex(int index) override {
    messages.push_back("left " + std::to_string(index));
  }
  void inputString(const std::string& text) override { messages.push_back("input " + text); }
  bool isNineKeyPanel() const override { return nineKey_; }
  std::vector<std::string> messages;

 private:
  bool nineKey_;
};

class KLIPadSelectionViewTest : public CandidateFixture {
 protected:
  // All tests start on the iPad profile; table cases switch with use().
  KLIPadSelectionViewTest() { use(DeviceProfile::iPad()); }
  // A strip in a root view, so that touches reach it.
  std::shared_ptr<KLIPadSelectionView> strip(double width, int option = 0) {
    // Each call replaces root_, so only the newest strip hangs under it.
    root_ = std::make_shared<platform::View>(Rect{0, 0, 768, 400});
    // The strip is one keyboard height tall; option 1 is the variant with no expand key and an
    // open grid, as FirstCandidateTextByOption shows.
    auto view =
        KLIPadSelectionView::create({0, 0, width, KLIPadSelectionView::keyboardHeight()}, option);
    root_->addSubview(view);
    return view;
  }
  static void setSide(int side) {
    // 0 puts the column on the left and 1 on the right, as the layout table shows.
    platform::SettingsStore::standard()->setInteger(side, "left_or_right");
  }
  std::shared_ptr<platform::View> root_;
};

TEST_F(KLIPadSelectionViewTest, KeyboardHeightByDevice) {
  struct Case {
    // The iPhone 5 and the iPhone app on iPad share 253.
    DeviceProfile device;
    double height;
  } cases[] = {
      {DeviceProfile::iPad(), 264},
      {DeviceProfile::iPadMini(), 297},
      {DeviceProfile::iPhoneAppOnIpad(), 253},
      {DeviceProfile::iPhone6(), 280},
      {DeviceProfile::iPhone6Plus(), 288},
      {DeviceProfile::iPhone5(), 253},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.name);
    use(c.device);
    EXPECT_EQ(KLIPadSelectionView::keyboardHeight(), c.height);
  }
}

// Frames of the card (or header), strip (or grid) and column for each device, side and status.
TEST_F(KLIPadSelectionViewTest, LayoutBySideAndStatus) {
  // The column is 62 wide, 2 from the edge, and the card keeps 4 from it, so on the 444 iPad left
  // side the card starts at 2 + 62 + 4 = 68, 444 - 68 = 376 wide; on the right the column moves to
  // 2 + 376 + 2 = 380. Expanded, card and strip swap places and the expand key widens from 40 to
  // 75, or to 79 on the 660 mini.
  struct Case {
    const char* what;
    DeviceProfile device;
    double width;
    int side;
    KLCandidateStatus status;
    Rect card, strip, column, expand;
  } cases[] = {
      {"iPad left collapsed",
       DeviceProfile::iPad(),
       444,
       0,
       KLCandidateStatus::kCollapsed,
       {68, 54, 376, 207},
       {0, 0, 444, 50},
       {2, 54, 62, 207},
       {404, 0, 40, 50}},
      {"iPad right collapsed",
       DeviceProfile::iPad(),
       444,
       1,
       KLCandidateStatus::kCollapsed,
       {2, 54, 376, 207},
       {0, 0, 444, 50},
       {380, 54, 62, 207},
       {404, 0, 40, 50}},
      {"iPad left expanded",
       DeviceProfile::iPad(),
       444,
       0,
       KLCandidateStatus::kExpanded,
       {0, 0, 444, 50},
       {68, 54, 376, 207},
       {2, 54, 62, 207},
       {369, 0, 75, 50}},
      {"iPad right expanded",
       DeviceProfile::iPad(),
       444,
       1,
       KLCandidateStatus::kExpanded,
       {0, 0, 444, 50},
       {2, 54, 376, 207},
       {380, 54, 62, 207},
       {369, 0, 75, 50}},
      {"mini landscape right collapsed",
       DeviceProfile::iPadMini(),
       660,
       1,
       KLCandidateStatus::kCollapsed,
       {2, 54, 592, 240},
       {0, 0, 660, 50},
       {596, 54, 62, 240},
       {620, 0, 40, 50}},
      {"mini landscape left expanded",
       DeviceProfile::iPadMini(),
       660,
       0,
       KLCandidateStatus::kExpanded,
       {0, 0, 660, 50},
       {68, 54, 592, 240},
       {2, 54, 62, 240},
       {581, 0, 79, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.device);
    setSide(c.side);
    auto view = strip(c.width);
    // Both lists are non-empty, so the column and the expand key take part in the layout.
    view->setCandidates(strings({"你", "好"}));
    view->setLeftCandidates(strings({"，", "。"}));
    view->setCandidateStatus(c.status);
    EXPECT_EQ(view->firstCandidateButton().frame(), c.card);
    EXPECT_EQ(view->topCandidateView().frame(), c.strip);
    EXPECT_EQ(view->leftCandidateView().frame(), c.column);
    ASSERT_NE(view->expandButton(), nullptr);
    EXPECT_EQ(view->expandButton()->frame(), c.expand);
    EXPECT_FALSE(view->expandButton()->isHidden());
    const bool expanded = c.status == KLCandidateStatus::kExpanded;
    EXPECT_EQ(view->topCandidateView().type(),
              expanded ? KLCandidateLayoutType::kGrid : KLCandidateLayoutType::kStrip);
    // Collapsed, the strip's right inset equals the 40-point expand key it runs under.
    EXPECT_EQ(view->topCandidateView().contentInset().right, expanded ? 0 : 40);
    EXPECT_EQ(view->firstCandidateButton().showingState(),
              expanded ? KLFirstCandidateState::kTabletExpanded
                       : KLFirstCandidateState::kTabletCollapsed);
  }
}

TEST_F(KLIPadSelectionViewTest, StatusFollowsListsAndTheExpandKey) {
  auto view = strip(444);
  // A new strip starts unset, and resetFrame lays it out collapsed without changing that status.
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kUnset);
  view->resetFrame();  // lays out collapsed, stays unset
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kUnset);
  EXPECT_EQ(view->topCandidateView().frame(), (Rect{0, 0, 444, 50}));

  platform::TouchDriver driver(root_);
  view->setCandidates(strings({"你", "好"}));
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kCollapsed);
  // The tap goes through the driver on the root; opening also brings the key to the front, checked
  // as the last subview.
  driver.tap(*view->expandButton());
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kExpanded);
  EXPECT_EQ(view->subviews().back().get(), view->expandButton());
  driver.tap(*view->expandButton());
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kCollapsed);
  EXPECT_EQ(view->topCandidateView().frame(), (Rect{0, 0, 444, 50}));

  // A new list, even an empty one, collapses an open grid; none hides the expand key.
  for (auto list : {strings({}), KLCandidateListRef()}) {
    view->setCandidateStatus(KLCandidateStatus::kExpanded);
    view->setCandidates(list);
    EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kCollapsed);
    EXPECT_TRUE(view->expandButton()->isHidden());
    EXPECT_EQ(view->topCandidateView().type(), KLCandidateLayoutType::kStrip);
  }
}

// Turning the side back to the left while the grid is open puts the column back at the left
// edge rather than leaving it where the right side had it.
TEST_F(KLIPadSelectionViewTest, SideChangeWhileExpandedMovesTheColumnBack) {
  setSide(1);
  auto view = strip(444);
  view->setCandidates(strings({"你"}));
  view->setLeftCandidates(strings({"，"}));
  view->setCandidateStatus(KLCandidateStatus::kExpanded);
  EXPECT_EQ(view->leftCandidateView().frame().x(), 380);
  // The setting changes first, then the notification tells the strip to lay out again.
  setSide(0);
  platform::NotificationCenter::defaultCenter().post("left_or_right");
  EXPECT_EQ(view->candidateStatus(), KLCandidateStatus::kExpanded);
  // The column returns to x 2 and the grid to 68, as in the left expanded row of the layout table.
  EXPECT_EQ(view->leftCandidateView().frame().x(), 2);
  EXPECT_EQ(view->topCandidateView().frame().x(), 68);
}

// Without the column the card (or grid) takes its room, and keeps at the keyboard's outer
// edge the gap it keeps from the key panel; the column coming back gives it its room again.
TEST_F(KLIPadSelectionViewTest, HiddenColumnLeavesNoGutter) {
  struct Case {
    int side;
    KLCandidateStatus status;
    Rect body;
  } cases[] = {
      {0, KLCandidateStatus::kCollapsed, {4, 54, 440, 207}},
      {1, KLCandidateStatus::kCollapsed, {0, 54, 440, 207}},
      {0, KLCandidateStatus::kExpanded, {4, 54, 440, 207}},
  };
  // Without the column the left side keeps a 4-point gap, so the body starts at 4 and is 444 - 4 =
  // 440 wide, while the right side starts at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    setSide(c.side);
    auto view = strip(444);
    view->setCandidates(strings({"你"}));
    view->setCandidateStatus(c.status);
    const bool expanded = c.status == KLCandidateStatus::kExpanded;
    // The body is the card when collapsed and the grid when expanded.
    auto body = [&]() -> const platform::View& {
      if (expanded) return view->topCandidateView();
      return view->firstCandidateButton();
    };
    EXPECT_TRUE(view->leftCandidateView().isHidden());
    EXPECT_EQ(body().frame(), c.body);
    view->setLeftCandidates(strings({"，"}));
    // A column brings the width back to 376, and emptying the column restores the wider frame.
    EXPECT_EQ(body().frame().width(), 376);
    view->setLeftCandidates(strings({}));
    EXPECT_EQ(body().frame(), c.body);
  }
}

TEST_F(KLIPadSelectionViewTest, FirstCandidateTextByOption) {
  auto normal = strip(444);
  // Setting the label text alone leaves the card disabled; setPinyin with hanzi enables it.
  normal->setPinyinLabelText("ni", std::nullopt, std::nullopt);
  EXPECT_FALSE(normal->firstCandidateButton().isEnabled());  // nothing shown yet
  normal->setPinyin("nihao", "你好", std::nullopt, std::nullopt);
  EXPECT_TRUE(normal->firstCandidateButton().isEnabled());
  EXPECT_NE(normal->firstCandidateButton().pinyinLabel().text().find("nihao"), std::string::npos);
  EXPECT_NE(normal->firstCandidateButton().hanziLabel().text().find("你好"), std::string::npos);

  // Option 1 has no expand key, and its grid fills the height below a 50-point row: 264 - 50 =
  // 214.
  auto debug = strip(444, 1);
  EXPECT_EQ(debug->expandButton(), nullptr);
  EXPECT_EQ(debug->topCandidateView().frame(), (Rect{0, 50, 444, 214}));
  EXPECT_EQ(debug->topCandidateView().type(), KLCandidateLayoutType::kGrid);
  debug->setPinyin("nihao", "你好", std::nullopt, std::nullopt);
  // In this option setPinyin leaves the card disabled, and only setPinyinLabelText puts text in
  // it.
  EXPECT_FALSE(debug->firstCandidateButton().isEnabled());
  debug->setPinyinLabelText("nihao", std::nullopt, std::nullopt);
  EXPECT_NE(debug->firstCandidateButton().pinyinLabel().text().find("nihao"), std::string::npos);
  debug->setCandidates(strings({"你"}));  // no expand key to show: nothing breaks
  EXPECT_EQ(debug->candidateStatus(), KLCandidateStatus::kCollapsed);
}

TEST_F(KLIPadSelectionViewTest, TapsReachTheCurrentPanel) {
  auto view = strip(444);
  view->setCandidates(list({word("你好"), word("拟"), word("你")}));
  view->setLeftCandidates(strings({"，", "。", "？"}));
  view->setPinyin("nihao", "你好", std::nullopt, std::nullopt);
  platform::TouchDriver driver(root_);

  // No panel yet: taps go nowhere and nothing breaks.
  ASSERT_TRUE(driver.tapItem(view->topCandidateView(), {0, 0}));
  driver.tap(view->firstCandidateButton());

  RecordingPanel qwerty(false), nine(true);
  view->setCurrentKeyboardView(&qwerty);
  // The strip leaves the first word out (the card shows it): its first item reports 1.
  ASSERT_TRUE(driver.tapItem(view->topCandidateView(), {0, 0}));
  driver.tap(view->firstCandidateButton());
  // Column item 1 is 。, and a panel that is not nine-key receives it as text input.
  ASSERT_TRUE(driver.tapItem(view->leftCandidateView(), {0, 1}));
  EXPECT_EQ(qwerty.messages, (std::vector<std::string>{"select 1", "select 0", "input 。"}));

  view->setCurrentKeyboardView(&nine);
  // A nine-key panel receives the column index instead of the text.
  ASSERT_TRUE(driver.tapItem(view->leftCandidateView(), {0, 2}));
  EXPECT_EQ(nine.messages, std::vector<std::string>{"left 2"});

  // Indices outside the column's list commit nothing.
  view->setCurrentKeyboardView(&qwerty);
  qwerty.messages.clear();
  // The column holds three items, so 3 and -1 are both out of range.
  view->candidateView(view->leftCandidateView(), 3);
  view->candidateView(view->leftCandidateView(), -1);
  EXPECT_TRUE(qwerty.messages.empty());
}

TEST_F(KLIPadSelectionViewTest, APanelThatHasGoneGetsNothing) {
  auto view = strip(444);
  view->setLeftCandidates(strings({"，"}));
  {
    RecordingPanel gone(false);
    // The panel is destroyed at the end of this block while still set as current.
    view->setCurrentKeyboardView(&gone);
  }
  // The strip must then report no current panel, and the taps below must find nothing to call.
  EXPECT_EQ(view->currentKeyboardView(), nullptr);
  platform::TouchDriver driver(root_);
  ASSERT_TRUE(driver.tapItem(view->leftCandidateView(), {0, 0}));
  driver.tap(view->firstCandidateButton());
}

}  // namespace
}  // namespace pavona
