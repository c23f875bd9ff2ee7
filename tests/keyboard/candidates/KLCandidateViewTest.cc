/*
 * Drives the nine-key candidate bar through a recording delegate and checks both what it reports
 * and how it lays itself out on two phone sizes. Each bar test builds a fresh bar inside a 375 x
 * 253 panel, loads a list with reSetCandidateByArray, then taps, selects or expands. It compares
 * either the delegate's call strings or the frames of the strip, the expand key and the
 * function-row keys. Lists mix engine words, built by word() with a shared pinyin, and plain
 * strings. The last two tests check the twenty-six-key strip and the qwerty bar against their own
 * delegates.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/candidates/KL26KeyCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLQwertyCandidateView.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/platform/UiFixture.h"

namespace pavona {
namespace {

using namespace pavona::platform;

// Writes down every call the bar makes, in order.
class RecordingDelegate : public KLCandidateDelegate {
 public:
  // Each call becomes one string: its kind, then the candidate text, the index and the list type
  // as an integer, so a whole exchange compares as one vector.
  std::vector<std::string> calls;
  void selectWordClicked(const KLCandidateItem& chosen, int index,
                         KLCandidateListType type) override {
    // An item with no text records '?', so a missing text still shows up in the comparison.
    calls.push_back("select " + candidateText(chosen).value_or("?") + " " + std::to_string(index) +
                    " " + std::to_string(static_cast<int>(type)));
  }
  void showTimeView(const std::shared_ptr<KLNineKeyWord>& word) override {
    // Only the word's hanzi is kept; a word without one records 'popup ' followed by nothing.
    calls.push_back("popup " + word->hanzi().value_or(""));
  }
  void pushCandidateView(bool expanded) override {
    calls.push_back(expanded ? "push yes" : "push no");
  }
  void expadRebackToNormal() override { calls.push_back("reback"); }
  void showEmojiView() override { calls.push_back("emoji"); }
};

// Every word shares the pinyin ni'hao, so tests vary only the hanzi, the engine position and the
// data type passed through wordDataType; the cases that expect a pop-up pass 4 and 1.
std::shared_ptr<KLNineKeyWord> word(const std::string& hanzi, int position, int datatype = 0) {
  auto w = KLNineKeyWord::wordWithPinyin(std::string("ni'hao"));
  w->setHanzi(hanzi);
  w->setPosition(position);
  w->setDatatype(wordDataType(datatype));
  return w;
}

// Wraps the items in a shared list, the form that reSetCandidateByArray and setCandidates take.
KLCandidateListRef list(std::vector<KLCandidateItem> items) {
  return std::make_shared<KLCandidateList>(std::move(items));
}

class KLCandidateViewTest : public UiFixture {
 protected:
  // Every test starts on the 375-wide, 667-tall profile; the 736 test switches away from it
  // afterwards.
  void SetUp() override { Environment::apply(DeviceProfile::iPhone6()); }

  // A bar on a 375 x 253 panel.
  std::shared_ptr<KLCandidateView> makeBar() {
    // The panel is kept in a member so the bar's parent outlives makeBar; its 253 height is what
    // the expanded grid grows to.
    panel_ = std::make_shared<View>(Rect{0, 0, 375, 253});
    // The bar starts one row tall; rowHeight gives 45 on this profile and 47 on the 736 one, as
    // the frame checks show.
    auto bar = KLCandidateView::create(nullptr, {0, 0, 375, KLCandidateView::rowHeight()});
    bar->setDelegate(delegate_);
    panel_->addSubview(bar);
    return bar;
  }

  std::shared_ptr<View> panel_;
  // One delegate serves every bar a test makes, so tests clear its calls wherever only the latest
  // tap's calls should be compared.
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(KLCandidateViewTest, ChoosingReportsWhatTheListTypeAndElementKindCall) {
  struct Case {
    KLCandidateListType type;
    KLCandidateListRef items;
    int index;  // -1: the first-candidate row
    std::string call;
  };
  auto words = list({word("你好", 0), word("你", 3), std::string("nihao"), word("12:30", -1, 4),
                     word("张三", -1, 1)});
  // Traced: item 1 is 你 at engine position 3, so it reports 3, not its index; item 2 is a plain
  // string and reports its index plus one, 2 + 1 = 3. The last number is the list type's integer:
  // 0 for words, 2 for symbols, 4 for mail domains.
  std::vector<Case> cases = {
      {KLCandidateListType::kWords, words, 1,
       "select 你 3 0"},  // a word: its hanzi and engine position
      {KLCandidateListType::kWords, words, 2,
       "select nihao 3 0"},  // a string counts from the full list: index + 1
      {KLCandidateListType::kWords, words, 3, "popup 12:30"},       // time opens the pop-up
      {KLCandidateListType::kWords, words, 4, "popup 张三"},        // so does a contact
      {KLCandidateListType::kWords, words, -1, "select 你好 0 0"},  // the first-candidate row
      {KLCandidateListType::kSymbols, list({std::string("，"), std::string("。")}), 1,
       "select 。 1 2"},
      {KLCandidateListType::kMailDomains, list({std::string("@qq.com"), std::string("@163.com")}),
       0, "select @qq.com 0 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // A fresh bar per case keeps the previous case's list and expanded state out.
    auto bar = makeBar();
    bar->reSetCandidateByArray(c.items, c.type);
    // Clearing after the list is loaded means only the calls made by the tap are compared.
    delegate_->calls.clear();
    if (c.index < 0) {
      bar->wordBtnClicked();
    } else {
      // A strip tap arrives as the collection view's delegate callback carrying the item index.
      bar->candidateView(*bar->collectView(), c.index);
    }
    // Exactly one call per tap: a time or contact word must open the pop-up instead of selecting,
    // not as well as selecting.
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0], c.call);
  }
}

TEST_F(KLCandidateViewTest, SelectIndexZeroIsTheFirstCandidateAndAnEmptyListDoesNothing) {
  auto bar = makeBar();
  // With no list loaded, selectIndex must stay silent.
  bar->selectIndex(0);
  EXPECT_TRUE(delegate_->calls.empty());
  bar->reSetCandidateByArray(list({std::string("^_^"), std::string("T_T")}),
                             KLCandidateListType::kEmoticons);
  bar->selectIndex(0);
  bar->selectIndex(1);
  // For emoticons (type 3) selectIndex passes its index straight through: 0 gives ^_^ and 1 gives
  // T_T.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"select ^_^ 0 3", "select T_T 1 3"}));
}

TEST_F(KLCandidateViewTest, ExpandButtonShowsForNonEmptyWordSymbolEmoticonAndMailLists) {
  struct Case {
    KLCandidateListType type;
    KLCandidateListRef items;
    bool shown;
  };
  // Only the four non-empty lists of words, symbols, emoticons and mail domains show the key;
  // numbers, empty lists and kNone keep it hidden.
  for (const auto& c : std::vector<Case>{
           {KLCandidateListType::kWords, list({word("你", 0)}), true},
           {KLCandidateListType::kNumbers, list({std::string("1"), std::string("2")}), false},
           {KLCandidateListType::kSymbols, list({std::string("，"), std::string("。")}), true},
           {KLCandidateListType::kEmoticons, list({std::string("^_^")}), true},
           {KLCandidateListType::kMailDomains, list({std::string("@qq.com")}), true},
           {KLCandidateListType::kWords, list({}), false},
           {KLCandidateListType::kSymbols, list({}), false},
           {KLCandidateListType::kNone, list({std::string("x")}), false},
       }) {
    // The trace names the type's integer and the list length, for example '0 of 1'.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " of " +
                 std::to_string(c.items->size()));
    auto bar = makeBar();
    bar->reSetCandidateByArray(c.items, c.type);
    EXPECT_EQ(!bar->pushBtn()->isHidden(), c.shown);
  }
}

// One row whatever shows: a composition's words, first one included, under the pinyin line in
// the function row's place; the function row when the list empties.
TEST_F(KLCandidateViewTest, WordsTakeTheFunctionRowsPlaceUnderThePinyinLine) {
  auto bar = makeBar();
  bar->reSetCandidateByArray(list({word("你好", 0), word("你", 1)}), KLCandidateListType::kWords);
  // Words keep the bar at one 45-point row; the strip below fills y 16 to 45, leaving the top 16
  // points for the pinyin line.
  EXPECT_EQ(bar->frame(), (Rect{0, 0, 375, 45}));
  // The strip runs under the expand key (its content stops short of it by the inset).
  EXPECT_EQ(bar->collectView()->frame(), (Rect{0, 16, 375, 29}));
  // The right inset keeps the last cell clear of the 45-wide expand key drawn over the strip's
  // end.
  EXPECT_GT(bar->collectView()->contentInset().right, 0);
  EXPECT_EQ(bar->collectView()->numberOfItems(0), 2);
  // The expand key is square and sits at the right end: 375 - 45 = 330.
  EXPECT_EQ(bar->pushBtn()->frame(), (Rect{330, 0, 45, 45}));
  EXPECT_TRUE(bar->wordLishView().isHidden());
  bar->collectView()->layoutIfNeeded();
  auto first = bar->collectView()->cellForItem({0, 0});
  ASSERT_NE(first, nullptr);
  // Each cell takes the strip's full 29-point height.
  EXPECT_EQ(first->frame().height(), 29);

  // The list empties: the function row at the top.
  bar->reSetCandidateByArray(list({}), KLCandidateListType::kWords);
  EXPECT_EQ(bar->frame(), (Rect{0, 0, 375, 45}));
  // Emptied, the function row returns at the top of the same 45-point bar and the expand key
  // hides.
  EXPECT_FALSE(bar->wordLishView().isHidden());
  EXPECT_EQ(bar->wordLishView().frame(), (Rect{0, 0, 375, 45}));
  EXPECT_FALSE(bar->settingBtn()->isHidden());
  EXPECT_TRUE(bar->pushBtn()->isHidden());
  // The arrangement of the right-hand keys on the 375 bar of the 667 screen.
  EXPECT_DOUBLE_EQ(bar->keyboardBtn()->frame().origin.x, 332);
  // The settings layer sits 3 points left of the keyboard key, and from there the keys step left
  // by 48 each: 281, 233, 185.
  EXPECT_DOUBLE_EQ(bar->settingLayer()->frame.origin.x, 329);
  EXPECT_DOUBLE_EQ(bar->settingBtn()->frame().origin.x, 281);
  EXPECT_DOUBLE_EQ(bar->btnEmoji()->frame().origin.x, 233);
  EXPECT_DOUBLE_EQ(bar->promotionBtn()->frame().origin.x, 185);
}

// English mode (one row): a list closed with an empty one gives the function row back in the
// bar, not under it where the keys cover it.
TEST_F(KLCandidateViewTest, EmptyListInOneRowShowsTheFunctionRowInTheBar) {
  for (KLCandidateListType type : {KLCandidateListType::kNumbers, KLCandidateListType::kSymbols,
                                   KLCandidateListType::kMailDomains}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto bar = makeBar();
    // The bar is pinned to one row before the list is filled and then emptied.
    bar->setFrame({0, 0, 375, KLCandidateView::rowHeight()});
    bar->reSetCandidateByArray(list({std::string("1"), std::string("2")}), type);
    // Emptying after a filled list is the path checked: the function row must land at y 0 inside
    // the bar's 45 points.
    bar->reSetCandidateByArray(list({}), type);
    EXPECT_EQ(bar->frame(), (Rect{0, 0, 375, 45}));
    EXPECT_EQ(bar->wordLishView().frame(), (Rect{0, 0, 375, 45}));
    EXPECT_FALSE(bar->settingBtn()->isHidden());
  }
}

TEST_F(KLCandidateViewTest, ArrangementOnThe736Screen) {
  // Switching before the bar is built makes the bar and its keys use the 414-wide profile's
  // 47-point row.
  Environment::apply(DeviceProfile::iPhone6Plus());
  auto bar = makeBar();
  EXPECT_EQ(bar->frame().height(), 47);
  bar->reSetCandidateByArray(list({word("你", 0)}), KLCandidateListType::kWords);
  // The strip again starts at 16 and fills the rest of the row: 47 - 16 = 31; the expand key is
  // 414 - 47 = 367.
  EXPECT_EQ(bar->collectView()->frame(), (Rect{0, 16, 414, 31}));
  EXPECT_EQ(bar->pushBtn()->frame(), (Rect{367, 0, 47, 47}));
  EXPECT_TRUE(bar->wordLishView().isHidden());
  bar->reSetCandidateByArray(list({}), KLCandidateListType::kWords);
  // The frame is set back to one full row before the key positions are read.
  bar->setFrame({0, 0, 414, 47});
  EXPECT_DOUBLE_EQ(bar->keyboardBtn()->frame().origin.x, 367);
  // On this screen the keys step by 52 instead of 48: 360, 308, 256, 204.
  EXPECT_DOUBLE_EQ(bar->settingLayer()->frame.origin.x, 360);
  EXPECT_DOUBLE_EQ(bar->settingBtn()->frame().origin.x, 308);
  EXPECT_DOUBLE_EQ(bar->btnEmoji()->frame().origin.x, 256);
  EXPECT_DOUBLE_EQ(bar->promotionBtn()->frame().origin.x, 204);
}

TEST_F(KLCandidateViewTest, GridCoversThePanelAndClosingSendsRebackBeforePushNo) {
  auto bar = makeBar();
  bar->reSetCandidateByArray(list({std::string("，"), std::string("。"), std::string("！")}),
                             KLCandidateListType::kSymbols);
  delegate_->calls.clear();
  // The first press opens the grid: the bar grows to the panel's 253 and the grid fills everything
  // below the 45-point row.
  bar->pushClicked();
  EXPECT_EQ(bar->collectView()->type(), KLCandidateLayoutType::kGrid);
  EXPECT_DOUBLE_EQ(bar->frame().height(), 253);
  EXPECT_DOUBLE_EQ(bar->collectView()->frame().origin.y, 45);
  EXPECT_DOUBLE_EQ(bar->collectView()->frame().height(), 253 - 45);
  // Closing a symbol list reports reback between the open and the close, and that order is part of
  // what is checked.
  bar->pushClicked();
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"push yes", "reback", "push no"}));

  // A word list closes with pushCandidateView alone, back at one row.
  bar->reSetCandidateByArray(list({word("你", 0), word("呢", 1)}), KLCandidateListType::kWords);
  // Opened first so that the press after the clear is a close.
  bar->pushClicked();
  delegate_->calls.clear();
  bar->pushClicked();
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"push no"}));
  EXPECT_DOUBLE_EQ(bar->frame().height(), 45);
  EXPECT_EQ(bar->collectView()->frame(), (Rect{0, 16, 375, 29}));
  // The strip is back over a white bar: the grid's background does not come back with it.
  auto* back = bar->collectView()->backgroundView().get();
  // Either no background view or a hidden one passes.
  EXPECT_TRUE(back == nullptr || back->isHidden());
}

TEST_F(KLCandidateViewTest, EmojiButtonLookFollowsFullAccessAndTheLastTapsAge) {
  // With full access off, the emoji key's look depends on how long ago AccessButtonAlertDate was
  // stored.
  Environment::setFullAccess(false);
  struct Case {
    std::optional<int> daysAgo;
    const char* image;
  };
  // Seven days and a minute ago still gives emoji_button_up; eight days and a minute, or no stored
  // date, gives emoji_nonet_up.
  for (const auto& c : std::vector<Case>{
           {std::nullopt, "emoji_nonet_up"}, {7, "emoji_button_up"}, {8, "emoji_nonet_up"}}) {
    SCOPED_TRACE(c.image);
    auto store = SettingsStore::standard();
    if (c.daysAgo) {
      // 86400 seconds per day, minus another 60 so the date lies one minute past the whole-day
      // mark.
      store->setDate(Clock::now() - *c.daysAgo * 86400.0 - 60, "AccessButtonAlertDate");
    } else {
      store->removeObjectForKey("AccessButtonAlertDate");
    }
    // The date is stored before the bar is built, and the look is read straight after creation.
    auto bar = makeBar();
    auto image = bar->btnEmoji()->image(ControlStateNormal);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), c.image);
  }
  // A tap stores today and shows the normal look.
  auto bar = makeBar();
  // A tap stores the date, switches the image to the normal look and still reports emoji to the
  // delegate.
  bar->btnEmojiClicked();
  EXPECT_EQ(bar->btnEmoji()->image(ControlStateNormal)->name(), "emoji_button_up");
  ASSERT_TRUE(SettingsStore::standard()->dateForKey("AccessButtonAlertDate"));
  EXPECT_EQ(delegate_->calls.back(), "emoji");
}

// The two bars nothing shows: one test each that they work.
class StripDelegate : public KL26KeyCandidateCollectionViewDelegate {
 public:
  std::vector<int> taps;
  // Records only the index the strip reports.
  void candidateView(KL26KeyCandidateCollectionView&, int index) override { taps.push_back(index); }
};

TEST_F(KLCandidateViewTest, TwentySixKeyStripSizesCellsAndReportsTaps) {
  // Created 10 tall, the strip takes its own 45-point height.
  auto strip = KL26KeyCandidateCollectionView::create({0, 0, 375, 10});
  EXPECT_DOUBLE_EQ(strip->frame().height(), 45);
  auto delegate = std::make_shared<StripDelegate>();
  strip->setCandidateDelegate(delegate);
  auto items = list({word("你好", 0), std::string("a")});
  strip->setCandidates(items);
  // The default cell width is a tenth of 375, giving 37.5.
  EXPECT_EQ(strip->itemSize(0), (Size{37.5, 45}));  // a tenth of the screen
  // The list itself asks for the sizes and reports the taps.
  TouchDriver driver(strip);
  // Layout makes the list ask for sizes itself, so item 1 sits directly after item 0, at x 37.5.
  strip->layoutIfNeeded();
  ASSERT_NE(strip->cellForItem({0, 1}), nullptr);
  EXPECT_EQ(strip->cellForItem({0, 1})->frame(), (Rect{37.5, 0, 37.5, 45}));
  // A simulated tap must reach the delegate with index 1.
  ASSERT_TRUE(driver.tapItem(*strip, {0, 1}));
  EXPECT_EQ(delegate->taps, std::vector<int>{1});
  // Switching the width rule resizes item 0, whose text 你好 has the two characters counted below.
  strip->setCadidateType(KL26KeyCandidateCollectionView::CellWidth::kByText);
  EXPECT_EQ(strip->itemSize(0), (Size{60, 45}));  // (2 + 1) x 20
}

class QwertyDelegate : public KLCandidateCollectionViewDelegate {
 public:
  std::vector<std::string> calls;
  // Words arrive as std::any and are unpacked as KLCandidateItem; any other stored type makes
  // any_cast throw.
  void selectWordClicked(const std::any& word, int index, KLCandidateListType type) override {
    auto item = std::any_cast<KLCandidateItem>(word);
    calls.push_back(candidateText(item).value_or("?") + " " + std::to_string(index) + " " +
                    std::to_string(static_cast<int>(type)));
  }
  void candidateView(KLCandidateCollectionView&, int index) override {
    calls.push_back("strip " + std::to_string(index));
  }
  void pushCandidateView(bool expanded) override { calls.push_back(expanded ? "yes" : "no"); }
};

TEST_F(KLCandidateViewTest, QwertyBarLooksExpandAndChoosing) {
  // A 90-tall bar in the strip-and-first look.
  auto bar = KLQwertyCandidateView::create({0, 0, 375, 90}, KLQwertyCandidateLook::kStripAndFirst);
  auto delegate = std::make_shared<QwertyDelegate>();
  bar->setDelegate(delegate);
  // Nine words, 字0 to 字8, at positions 0 to 8.
  KLCandidateList nine;
  for (int i = 0; i < 9; ++i) nine.push_back(word("字" + std::to_string(i), i));
  bar->setCandidates(std::make_shared<KLCandidateList>(nine));
  // setState after each setCandidates re-evaluates the expand key: nine words show it, eight hide
  // it.
  bar->setState(KLQwertyCandidateLook::kStripAndFirst);
  EXPECT_FALSE(bar->expandButton().isHidden());
  nine.pop_back();
  bar->setCandidates(std::make_shared<KLCandidateList>(nine));
  bar->setState(KLQwertyCandidateLook::kStripAndFirst);
  EXPECT_TRUE(bar->expandButton().isHidden());

  // Index 0 goes to selectWordClicked as the first candidate, while index 4 goes out as a strip
  // tap.
  bar->selectIndex(0);
  bar->selectIndex(4);
  bar->expandCandidates();
  EXPECT_DOUBLE_EQ(bar->candidateView().frame().origin.y, 45);  // half the bar in look 1
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"字0 0 0", "strip 4", "yes"}));
}

}  // namespace
}  // namespace pavona
