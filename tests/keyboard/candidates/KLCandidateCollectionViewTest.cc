/*
 * Drives KLCandidateCollectionView through its setters and simulated touches, then checks what it
 * shows, hides, lays out and reports. Most tests get their view from strip(), which puts the view
 * in a 375-wide root so TouchDriver can reach it, and wires it to a RecordingDelegate. Table tests
 * loop over cases under SCOPED_TRACE. Each case sets the list type before the candidates, and
 * clears the delegate's messages before a tap, so only that tap's message is compared. Global
 * state such as the clock, settings store and full-access flag is set by individual tests; the
 * clock is put back to nullptr at the end of its test.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateCollectionViewCell.h"
#include "platform/Clock.h"
#include "platform/ImageView.h"
#include "platform/NotificationCenter.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using namespace pavona::testing;
using platform::IndexPath;
using platform::Rect;
using enum KLCandidateLayoutType;

class KLCandidateCollectionViewTest : public CandidateFixture {
 protected:
  // A strip in a root view, so that touches reach it.
  std::shared_ptr<KLCandidateCollectionView> strip(
      KLCandidateLayoutType type = kStrip,
      KLCandidateFunctionType functionType = KLCandidateFunctionType::kMainStrip) {
    // Each call replaces root_, so a TouchDriver built afterwards reaches only the newest strip.
    root_ = std::make_shared<platform::View>(Rect{0, 0, 375, 300});
    auto view = KLCandidateCollectionView::create({0, 0, 335, 45}, type);
    view->setFunctionType(functionType);
    // The delegate is a member of the fixture, so the raw pointer stays valid for the whole test.
    view->setCandidateDelegate(&delegate_);
    root_->addSubview(view);
    return view;
  }
  static std::vector<std::string> shown(KLCandidateCollectionView& view) {
    // Laying out first makes the cells match the list just set; without it visibleItemTexts could
    // read stale or missing cells.
    view.layoutIfNeeded();
    return view.visibleItemTexts();
  }
  std::shared_ptr<platform::View> root_;
  RecordingDelegate delegate_;
};

// In a one-row strip, three kinds of list lose their first candidate from view: a list led by a
// Chinese word, one led by a dictionary entry, and Chinese text in word mode. A tap on visible
// item 0 then reports index 1, its place in the full list. Grids, mail-domain mode, and lists of
// symbols, digits or emoticons keep every candidate and report 0.
TEST_F(KLCandidateCollectionViewTest, FirstCandidateIsLeftOutOfStripsAndTapsCountFromTheFullList) {
  struct Case {
    const char* what;
    KLCandidateLayoutType type;
    KLCandidateListRef list;
    KLCandidateListType listType;
    bool ignore;
    std::vector<std::string> shown;
    int tapOnFirstItem;  // the index the delegate hears
  };
  const Case cases[] = {
      {"words in a strip",
       kStrip,
       list({word("你好"), word("拟好"), word("你")}),
       KLCandidateListType::kWords,
       true,
       {"拟好", "你"},
       1},
      {"words in the grid",
       kGrid,
       list({word("你好"), word("拟好")}),
       KLCandidateListType::kWords,
       false,
       {"你好", "拟好"},
       0},
      {"a dictionary first",
       kStrip,
       list({KLCandidateDict{"你好", 3, {}}, word("拟好")}),
       KLCandidateListType::kWords,
       true,
       {"拟好"},
       1},
      {"Chinese text, no mode",
       kStrip,
       strings({"你好", "拟好"}),
       KLCandidateListType::kWords,
       true,
       {"拟好"},
       1},
      {"Chinese text, mail mode",
       kStrip,
       strings({"你好", "拟好"}),
       KLCandidateListType::kMailDomains,
       false,
       {"你好", "拟好"},
       0},
      {"symbols in a word list",
       kStrip,
       strings({",", "。"}),
       KLCandidateListType::kWords,
       false,
       {",", "。"},
       0},
      {"numbers in a word list",
       kStrip,
       strings({"0", "1"}),
       KLCandidateListType::kWords,
       false,
       {"0", "1"},
       0},
      {"emoticons in a word list",
       kStrip,
       strings({"^_^", "@_@"}),
       KLCandidateListType::kWords,
       false,
       {"^_^", "@_@"},
       0},
      {"symbols as a symbol list",
       kStrip,
       strings({"。", "，"}),
       KLCandidateListType::kSymbols,
       false,
       {"。", "，"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = strip(c.type);
    view->setListType(c.listType);
    view->setCandidates(c.list);
    EXPECT_EQ(view->ignoreFirstCandidate(), c.ignore);
    EXPECT_EQ(shown(*view), c.shown);
    delegate_.messages.clear();
    platform::TouchDriver driver(root_);
    // Item {0, 0} is the first visible cell, not the first candidate; ASSERT ends the test at once
    // if no cell is there.
    ASSERT_TRUE(driver.tapItem(*view, {0, 0}));
    EXPECT_EQ(delegate_.messages,
              std::vector<std::string>{"select " + std::to_string(c.tapOnFirstItem)});
  }
}

// A strip with no candidates, an empty list, or a list led by a null word skips nothing. The null
// word still gets a cell, which shows an empty text.
TEST_F(KLCandidateCollectionViewTest, EmptyListsAndOtherKindsLeaveNothingOut) {
  auto view = strip();
  EXPECT_FALSE(view->ignoreFirstCandidate());
  view->setCandidates(list({}));
  EXPECT_FALSE(view->ignoreFirstCandidate());
  EXPECT_EQ(view->numberOfItems(0), 0);
  view->setCandidates(list({std::shared_ptr<KLNineKeyWord>(), word("你")}));
  EXPECT_FALSE(view->ignoreFirstCandidate());
  EXPECT_EQ(shown(*view), (std::vector<std::string>{"", "你"}));
}

// The function buttons and the setting layer appear or hide together. On the phone main strip they
// show only for an empty list. The tablet main strip shows them for words and for an empty list,
// and hides them for numbers. The tablet top strip hides them in every case. Wherever the buttons
// show, numberOfItems is 0. Two words give 1 when hidden, because the first word is left out, and
// the number list gives 2.
TEST_F(KLCandidateCollectionViewTest, FunctionButtonsShowWhenThereIsNothingToChoose) {
  struct Case {
    const char* what;
    KLCandidateFunctionType functionType;
    bool numbers;  // the number list, with its type
    bool empty;
    bool buttonsHidden;
    int items;
  };
  const Case cases[] = {
      {"main strip, empty list", KLCandidateFunctionType::kMainStrip, false, true, false, 0},
      {"main strip, words", KLCandidateFunctionType::kMainStrip, false, false, true, 1},
      {"main strip, numbers", KLCandidateFunctionType::kMainStrip, true, false, true, 2},
      {"tablet main strip, words", KLCandidateFunctionType::kTabletMainStrip, false, false, false,
       0},
      {"tablet main strip, empty", KLCandidateFunctionType::kTabletMainStrip, false, true, false,
       0},
      {"tablet main strip, numbers", KLCandidateFunctionType::kTabletMainStrip, true, false, true,
       2},
      {"tablet top strip, empty", KLCandidateFunctionType::kTabletTopStrip, false, true, true, 0},
      {"tablet top strip, words", KLCandidateFunctionType::kTabletTopStrip, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto view = strip(kStrip, c.functionType);
    view->setListType(c.numbers ? KLCandidateListType::kNumbers : KLCandidateListType::kWords);
    if (c.empty)
      view->setCandidates(list({}));
    else if (c.numbers)
      view->setCandidates(strings({"0", "1"}));
    else
      view->setCandidates(list({word("你好"), word("拟好")}));
    for (auto* button :
         {view->promotionBtn(), view->btnEmoji(), view->settingBtn(), view->keyboardBtn()})
      EXPECT_EQ(button->isHidden(), c.buttonsHidden);
    // settingLayer is a layer, so its visibility is read from the hidden field rather than
    // isHidden().
    EXPECT_EQ(view->settingLayer()->hidden, c.buttonsHidden);
    EXPECT_EQ(view->numberOfItems(0), c.items);
  }
}

// Columns, tablet columns and grids create no function buttons, and a later setType(kStrip) does
// not add them. The calls on the missing buttons must then do nothing rather than fail. Only the
// grid gets a full layout at creation.
TEST_F(KLCandidateCollectionViewTest, OnlyOneRowStripsHaveFunctionButtons) {
  for (KLCandidateLayoutType type : {kColumn, kTabletColumn, kGrid}) {
    auto view = KLCandidateCollectionView::create({0, 0, 320, 200}, type);
    EXPECT_EQ(view->keyboardBtn(), nullptr);
    view->setType(kStrip);
    EXPECT_EQ(view->keyboardBtn(), nullptr);
    view->setFunctionButtonHidden(false);  // nothing to do, nothing breaks
    view->keyBtnClicked();
  }
  EXPECT_EQ(KLCandidateCollectionView::create({0, 0, 320, 200}, kGrid)->fullLayout() != nullptr,
            true);
  EXPECT_EQ(KLCandidateCollectionView::create({0, 0, 320, 45}, kStrip)->fullLayout(), nullptr);
}

// Buttons are placed from the right edge. The keyboard button is 40 wide and one margin in from
// the edge, and the setting layer sits one more margin to its left. The setting, emoji and
// promotion buttons then follow leftwards, each 40 plus the gap further on. On the iPhone6 at
// width 300: keyboard 300 - 40 - 3 = 257, layer 254, setting 254 - 48 = 206, emoji 158, promotion
// 110.
TEST_F(KLCandidateCollectionViewTest, FunctionButtonsSitAtTheRightEdge) {
  struct Case {
    platform::DeviceProfile device;
    double margin, gap;
  };
  for (const Case& c : {Case{platform::DeviceProfile::iPhone6Plus(), 7, 12},
                        Case{platform::DeviceProfile::iPhone6(), 3, 8},
                        Case{platform::DeviceProfile::iPhone5(), 3, 8}}) {
    SCOPED_TRACE(c.device.name);
    use(c.device);
    auto view = KLCandidateCollectionView::create({0, 0, 300, 10}, kStrip);
    for (double width : {300.0, 360.0}) {
      // Only the width changes between the two passes, so the expectations check that a new frame
      // re-lays the buttons on the same view.
      view->setFrame({0, 0, width, view->frame().height()});
      const double kb = width - 40 - c.margin;
      EXPECT_DOUBLE_EQ(view->keyboardBtn()->frame().origin.x, kb);
      EXPECT_DOUBLE_EQ(view->settingLayer()->frame.origin.x, kb - c.margin);
      // The layer's top sits 12.5 above the vertical middle of the view at every width.
      EXPECT_DOUBLE_EQ(view->settingLayer()->frame.origin.y, view->frame().height() / 2 - 12.5);
      EXPECT_DOUBLE_EQ(view->settingBtn()->frame().origin.x, kb - c.margin - 40 - c.gap);
      EXPECT_DOUBLE_EQ(view->btnEmoji()->frame().origin.x, kb - c.margin - 2 * (40 + c.gap));
      EXPECT_DOUBLE_EQ(view->promotionBtn()->frame().origin.x, kb - c.margin - 3 * (40 + c.gap));
      EXPECT_DOUBLE_EQ(view->keyboardBtn()->frame().height(), view->frame().height());
    }
  }
}

TEST_F(KLCandidateCollectionViewTest, ButtonsReportToTheDelegate) {
  auto view = strip();
  // An empty list is needed so the buttons are showing and reachable by the driver.
  view->setCandidates(list({}));
  platform::TouchDriver driver(root_);
  view->layoutIfNeeded();
  driver.tap(*view->promotionBtn());
  driver.tap(*view->settingBtn());
  driver.tap(*view->keyboardBtn());
  driver.hold(*view->settingBtn(), 1.0);
  // The expected messages include two long-press entries for the one 1-second hold.
  EXPECT_EQ(delegate_.messages, (std::vector<std::string>{"promotion", "settings", "dismiss",
                                                          "long press", "long press"}));
  // Hiding the keyboard waits for an empty list.
  delegate_.messages.clear();
  view->setCandidates(list({word("你好"), word("拟好")}));
  // With candidates present, keyBtnClicked sends nothing, so dismiss only follows an empty list.
  view->keyBtnClicked();
  EXPECT_TRUE(delegate_.messages.empty());
  // Without a delegate a button only changes its own look.
  view->setCandidateDelegate(nullptr);
  // With a null delegate these taps must not crash, and the cleared message list stays empty.
  view->btnEmojiClicked();
  view->setBtnClicked();
  EXPECT_TRUE(delegate_.messages.empty());
}

// Without full access a new view shows the no-network emoji image. A tap swaps in the normal
// images, stores the wall time under AccessButtonAlertDate and still tells the delegate. Views
// created later read that date: 7 × 86400 seconds on they keep the normal image, and at 8 × 86400
// the reminder image returns. With full access the normal image shows and a tap stores no date.
TEST_F(KLCandidateCollectionViewTest, EmojiButtonRemindsOfFullAccessForEightDays) {
  auto clock = std::make_shared<platform::ManualClock>();
  // A manual clock lets the test move the wall time forward exactly; it is cleared at the end so
  // later tests get the default clock.
  platform::Clock::setShared(clock);
  auto store = platform::SettingsStore::standard();
  auto emojiImage = [](KLCandidateCollectionView& v) {
    return v.btnEmoji()->image(platform::ControlStateNormal)->name();
  };
  platform::Environment::setFullAccess(false);
  auto first = KLCandidateCollectionView::create({0, 0, 320, 45}, kStrip);
  EXPECT_EQ(emojiImage(*first), "emoji_nonet_up");
  first->setCandidateDelegate(&delegate_);
  first->btnEmojiClicked();
  EXPECT_EQ(emojiImage(*first), "emoji_button_up");
  EXPECT_EQ(first->btnEmoji()->image(platform::ControlStateHighlighted)->name(),
            "emoji_button_down");
  EXPECT_EQ(store->dateForKey("AccessButtonAlertDate"), clock->wallTime());
  EXPECT_EQ(delegate_.messages, std::vector<std::string>{"emoji"});

  const double tapped = clock->wallTime();
  clock->setWallTime(tapped + 7 * 86400);
  EXPECT_EQ(emojiImage(*KLCandidateCollectionView::create({0, 0, 320, 45}, kStrip)),
            "emoji_button_up");
  clock->setWallTime(tapped + 8 * 86400);
  EXPECT_EQ(emojiImage(*KLCandidateCollectionView::create({0, 0, 320, 45}, kStrip)),
            "emoji_nonet_up");

  // With full access: the normal look, and a tap stores nothing.
  store->removeObjectForKey("AccessButtonAlertDate");
  platform::Environment::setFullAccess(true);
  auto granted = KLCandidateCollectionView::create({0, 0, 320, 45}, kStrip);
  EXPECT_EQ(emojiImage(*granted), "emoji_button_up");
  granted->btnEmojiClicked();
  EXPECT_FALSE(store->dateForKey("AccessButtonAlertDate").has_value());
  platform::Clock::setShared(nullptr);
}

// setCandidates skips a pointer equal to the current list even when that list has grown, so the
// grid keeps 2 items after a third is pushed. Passing a copy, which is a new list object, gives 3.
TEST_F(KLCandidateCollectionViewTest, TheSameListObjectIsNotShownAgain) {
  auto view = strip(kGrid);
  auto words = list({word("你好"), word("拟好")});
  view->setCandidates(words);
  words->push_back(word("你"));
  view->setCandidates(words);
  EXPECT_EQ(view->numberOfItems(0), 2);
  view->setCandidates(list(*words));
  EXPECT_EQ(view->numberOfItems(0), 3);
}

TEST_F(KLCandidateCollectionViewTest, ANewListStartsAtTheBeginning) {
  auto view = strip(kStrip, KLCandidateFunctionType::kMainStrip);
  std::vector<KLCandidateItem> many;
  // Forty items make the strip wide enough to scroll to an offset of 300.
  for (int i = 0; i < 40; ++i) many.push_back(word("你好"));
  view->setCandidates(list(many));
  view->layoutIfNeeded();
  view->setContentOffset({300, 0});
  // A new list object brings the content offset back to 0.
  view->setCandidates(list(many));
  EXPECT_EQ(view->contentOffset().x, 0);
}

// setFrame keeps the given height; only creation and setType fit it. kGrid gives a vertical flow
// layout, no background view, white background and a top inset of -0.5. A repeated setType keeps
// the same layout object. Switching back to kStrip restores horizontal scrolling, refits the
// height to 45 on the iPhone6, and sets the candidate_six_back image.
TEST_F(KLCandidateCollectionViewTest, SwitchingToTheGridAndBack) {
  auto view = strip(kStrip, KLCandidateFunctionType::kMainStrip);
  view->setFrame({0, 0, 375, 200});
  EXPECT_EQ(view->frame().height(), 200);  // only creation and setType fit the height
  view->setType(kGrid);
  auto* flow = dynamic_cast<platform::CollectionViewFlowLayout*>(&view->collectionViewLayout());
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->scrollDirection(), platform::ScrollDirection::Vertical);
  EXPECT_EQ(view->backgroundView(), nullptr);
  EXPECT_EQ(view->backgroundColor(), platform::Color::whiteColor());
  EXPECT_DOUBLE_EQ(view->contentInset().top, -0.5);
  auto layout = view->layoutPtr();
  view->setType(kGrid);
  EXPECT_EQ(view->layoutPtr(), layout);  // no change
  view->setType(kStrip);
  flow = dynamic_cast<platform::CollectionViewFlowLayout*>(&view->collectionViewLayout());
  EXPECT_EQ(flow->scrollDirection(), platform::ScrollDirection::Horizontal);
  EXPECT_EQ(view->frame().height(), 45);
  auto background = std::dynamic_pointer_cast<platform::ImageView>(view->backgroundView());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->image()->name(), "candidate_six_back");
}

// In a five-item grid 375 wide, cells 0 and 3 draw top borders, while cell 4 draws only a bottom
// one. Typed items with datatype 1 and 2 show the contact head. The datatype-2 cell turns off font
// shrinking, and its label carries kContactPhone and the grid layout type. Grid text uses an
// 18-point font.
TEST_F(KLCandidateCollectionViewTest, CellsTakeTheirBordersAndContactMarksFromTheView) {
  auto grid = strip(kGrid);
  grid->setFrame({0, 0, 375, 200});
  grid->setCandidates(list(
      {word("你好"), word("张三", 1), word("李四:13800000000", 2), word("早上"), word("晚上")}));
  grid->layoutIfNeeded();
  auto cell = [&](int item) {
    return std::dynamic_pointer_cast<KLCandidateCollectionViewCell>(
        grid->cellForItem(IndexPath{0, item}));
  };
  ASSERT_NE(cell(4), nullptr);
  EXPECT_TRUE(cell(0)->showTopBounds());
  EXPECT_TRUE(cell(3)->showTopBounds());
  EXPECT_FALSE(cell(4)->showTopBounds());
  EXPECT_TRUE(cell(4)->showBottomBounds());
  EXPECT_FALSE(cell(0)->textLabel().isHeadShow());
  EXPECT_TRUE(cell(1)->textLabel().isHeadShow());
  EXPECT_TRUE(cell(2)->textLabel().isHeadShow());
  EXPECT_FALSE(cell(2)->textLabel().adjustsFontSizeToFitWidth());
  EXPECT_EQ(cell(2)->textLabel().datatype(), KLWordDataType::kContactPhone);
  EXPECT_EQ(cell(2)->textLabel().candidateType(), kGrid);
  EXPECT_EQ(cell(0)->textLabel().font().pointSize, 18);

  // A column cell gets the short separator and no bottom border.
  auto column = KLCandidateCollectionView::create({3, 0, 10, 200}, kColumn);
  column->setCandidates(strings({"，", "。"}));
  column->layoutIfNeeded();
  auto c = std::dynamic_pointer_cast<KLCandidateCollectionViewCell>(column->cellForItem({0, 0}));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->showShortSeparator());
  EXPECT_FALSE(c->showBottomBounds());
}

TEST_F(KLCandidateCollectionViewTest, OrientationChangesOnlyOneRowStrips) {
  auto column = KLCandidateCollectionView::create({0, 0, 10, 200}, kColumn);
  auto view = strip(kStrip, KLCandidateFunctionType::kMainStrip);
  // The notification's bool sets landscape on one-row strips only; the column created before it
  // stays portrait.
  platform::NotificationCenter::defaultCenter().post(kKLNotificationOrientationChanged, true);
  EXPECT_FALSE(column->isLandscape());
  EXPECT_TRUE(view->isLandscape());
  auto background = std::dynamic_pointer_cast<platform::ImageView>(view->backgroundView());
  ASSERT_NE(background, nullptr);
  // A landscape strip switches to the candidate_back image.
  EXPECT_EQ(background->image()->name(), "candidate_back");
  platform::NotificationCenter::defaultCenter().post(kKLNotificationOrientationChanged, false);
  EXPECT_FALSE(view->isLandscape());
}

// On the iPad, the left_or_right setting swaps the backgrounds of the top strip and the nine-key
// symbol strip. The tablet column always uses nine_letter_background over a clear colour. The
// views take up the new side when the notification is posted.
TEST_F(KLCandidateCollectionViewTest, TabletBackgroundsFollowTheSideSetting) {
  use(platform::DeviceProfile::iPad());
  auto store = platform::SettingsStore::standard();
  auto imageOf = [](KLCandidateCollectionView& v) {
    auto bg = std::dynamic_pointer_cast<platform::ImageView>(v.backgroundView());
    return bg && bg->image() ? bg->image()->name() : std::string("none");
  };
  auto top = KLCandidateCollectionView::create({0, 0, 640, 50}, kStrip);
  top->setFunctionType(KLCandidateFunctionType::kTabletTopStrip);
  top->setIPadHideFunctionButton(true);
  auto nine = KLCandidateCollectionView::create({0, 0, 320, 50}, kStrip);
  nine->setInNineKeyPanel(true);
  nine->setFunctionType(KLCandidateFunctionType::kTabletMainStrip);
  nine->setListType(KLCandidateListType::kSymbols);
  nine->setCandidates(strings({"，"}));
  auto column = KLCandidateCollectionView::create({0, 0, 62, 200}, kTabletColumn);
  column->setFunctionType(KLCandidateFunctionType::kTabletLeftColumn);
  EXPECT_EQ(imageOf(*top), "candidate_ipad_select");       // S1, side 0
  EXPECT_EQ(imageOf(*nine), "right_candidate_ipad_back");  // S2, side 0
  EXPECT_EQ(imageOf(*column), "nine_letter_background");
  EXPECT_EQ(column->backgroundColor(), platform::Color::clear());
  store->setInteger(1, "left_or_right");
  platform::NotificationCenter::defaultCenter().post(kNotificationiPadLeftRightChanged);
  EXPECT_EQ(imageOf(*top), "right_candidate_ipad_back");
  EXPECT_EQ(imageOf(*nine), "candidate_ipad_select");
  nine->setListType(KLCandidateListType::kWords);
  nine->setCandidates(list({}));
  // After the switch to words with an empty list, the nine-key strip keeps the select image while
  // side 1 is stored.
  EXPECT_EQ(imageOf(*nine), "candidate_ipad_select");  // no mode, side set
  store->setInteger(0, "left_or_right");
  // resetBackgroundView re-reads the setting without a notification; with side 0 and word mode the
  // expected image is candidate_back.
  nine->resetBackgroundView();
  EXPECT_EQ(imageOf(*nine), "candidate_back");
}

}  // namespace
}  // namespace pavona
