// The QWERTY panel driven by a finger over a scripted engine: composing, choosing and
// committing, deleting, the mode keys, shift, lists and long presses.
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/host/KLTimeView.h"
#include "platform/Image.h"
#include "platform/TextMeasurer.h"
#include "tests/keyboard/host/KL26KeyBoardViewTestSupport.h"

namespace pavona {
namespace {

using test::QwertyFixture;
using test::ScriptedEngine;

constexpr int Q = KL26KeyBoardView::kFirstKeyTag;

std::vector<std::string> learned(const std::string& key) {
  std::vector<std::string> out;
  for (const auto& w : KLUserDictOperate::getWordArrayByPingyin(key, 0))
    out.push_back(w->hanzi().value_or(""));
  return out;
}

class KL26KeyBoardViewTest : public QwertyFixture {
 protected:
  void SetUp() override {
    engine.searches["nihao"] = {{"你好", "你", "尼"}, {0, 2, 5}};
    engine.searches["laoshihao"] = {{"老师好", "老实", "老师"}, {0, 3, 6, 9}};
  }
};

// ---- Composing and search -------------------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, TypingNihaoAndTappingTheFirstCandidateCommitsAndLearns) {
  makePanel(1);
  type("nihao");
  EXPECT_EQ(shown(), (std::vector<std::string>{"你好", "你", "尼"}));
  EXPECT_EQ(panel->pinyinLabel()->text(), "ni'hao");
  EXPECT_GT(panel->pinyinLabel()->frame().width(), 0);
  engine.choices = {{{}, "你好", {}}};

  panel->candidateView()->selectIndex(0);
  EXPECT_EQ(engine.chosen, std::vector<int32_t>{0});
  EXPECT_EQ(typed(), std::vector<std::string>{"你好"});
  EXPECT_EQ(learned("ni'hao"), std::vector<std::string>{"你好"});
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(panel->pinyinLabel()->text(), "");
}

TEST_F(KL26KeyBoardViewTest, WarmUpRunsOnTheSearchQueueAheadOfTheFirstSearch) {
  makePanel(1);
  panel->warmUp(start_);
  // A letter typed before the loads ran waits behind them, not for a second warm-up, and the
  // practice search, queued once they are done, waits behind the letter.
  type("n", false);
  EXPECT_EQ(queue_->pendingCount(), 2u);
  settle();
  EXPECT_EQ(engine.searched, (std::vector<std::string>{"(warm-up)", "n", "(practice)"}));

  // Typed later, the letter comes after both.
  engine.searched.clear();
  panel->delAllAction();
  panel->warmUp(start_);
  settle();
  type("n");
  EXPECT_EQ(engine.searched, (std::vector<std::string>{"(warm-up)", "(practice)", "n"}));

  // An engine without a warm-up queues nothing.
  engine.warms = false;
  panel->warmUp(start_);
  EXPECT_EQ(queue_->pendingCount(), 0u);
}

// Every view of a tree with its place and looks, one line each, depth first.
void describeTree(const platform::View& view, int depth, std::string& out) {
  const platform::Rect f = view.frame();
  out += std::string(depth, ' ') + typeid(view).name() + " " + std::to_string(f.x()) + "," +
         std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
         std::to_string(f.height()) + (view.isHidden() ? " hidden" : "") + " " +
         std::to_string(view.alpha()) + "\n";
  for (const auto& sub : view.subviews()) describeTree(*sub, depth + 1, out);
}

// The warm-up makes a bar and the bubbles only to drop them: nothing shown changes, before
// or after the first keystroke, in either language.
TEST_F(KL26KeyBoardViewTest, WarmUpChangesNothingShown) {
  for (int language : {1, 0}) {
    SCOPED_TRACE(language);
    std::vector<std::string> trees;
    for (bool warm : {false, true}) {
      makePanel(language);
      if (warm) panel->warmUp(start_);
      settle();
      trees.emplace_back();
      describeTree(*panel, 0, trees.back());
      driver->touchDown(*panel->key(Q));
      describeTree(*panel, 0, trees.back());
      driver->cancelAll();
      type("nihao");
      describeTree(*panel, 0, trees.back());
      engine.searched.clear();
    }
    EXPECT_EQ(trees[1], trees[0]);
  }
}

TEST_F(KL26KeyBoardViewTest, LateHandBacksForOlderPinyinAreDropped) {
  engine.searches["ni"] = {{"你"}, {0, 2}};
  engine.searches["niha"] = {{"你哈"}, {0, 2, 4}};
  makePanel(1);
  type("nihao", false);
  // The searches run out of order: the newest first, then the four older ones.
  ASSERT_EQ(queue_->pendingCount(), 5u);
  queue_->runAt(4);
  settle();
  EXPECT_EQ(engine.searched, (std::vector<std::string>{"nihao", "n", "ni", "nih", "niha"}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"你好", "你", "尼"}));
  EXPECT_EQ(panel->pinyinLabel()->text(), "ni'hao");
}

TEST_F(KL26KeyBoardViewTest, LoneIUVOfferTheLetterInBothCases) {
  for (const char* letter : {"i", "u", "v"}) {
    SCOPED_TRACE(letter);
    host.field.clearLog();
    engine.chosen.clear();
    makePanel(1);
    type(letter);
    const std::string upper(1, static_cast<char>(std::toupper(letter[0])));
    EXPECT_EQ(shown(), (std::vector<std::string>{letter, upper}));
    panel->candidateView()->selectIndex(1);
    EXPECT_EQ(typed(), std::vector<std::string>{upper});
    EXPECT_TRUE(engine.chosen.empty());
    EXPECT_TRUE(learned(letter).empty());
  }
}

// Letters the engine finds nothing for are offered as they stand, so that space (or a tap)
// commits them rather than a list left from older letters: "i" then "a" finds nothing for "ia".
TEST_F(KL26KeyBoardViewTest, LettersTheEngineFindsNothingForAreOfferedAsTheyStand) {
  makePanel(1);
  type("ia");
  EXPECT_EQ(shown(), (std::vector<std::string>{"ia"}));
  panel->selectWordClicked(KLCandidateItem(std::string("I")), 0,
                           KLCandidateListType::kWords);  // not on the bar
  EXPECT_TRUE(typed().empty());
  driver->tap(*panel->blankBtn());
  EXPECT_EQ(typed(), std::vector<std::string>{"ia"});
  EXPECT_TRUE(engine.chosen.empty());
  EXPECT_TRUE(learned("ia").empty());
  EXPECT_EQ(panel->pinyin(), "");
}

// A list left from an older pinyin is never chosen from: a keystroke whose search has not come
// back makes the shown list stale. Space then commits the first candidate of the letters typed.
TEST_F(KL26KeyBoardViewTest, StaleListsAreNeverChosenFrom) {
  makePanel(1);

  type("nihao");
  driver->tap(letterKey('m'));  // its search is still queued
  panel->candidateView()->selectIndex(0);
  EXPECT_TRUE(engine.chosen.empty());
  EXPECT_TRUE(typed().empty());
  engine.searches["nihaom"] = {{"你好吗"}, {0, 2, 5, 6}};
  driver->tap(*panel->blankBtn());
  EXPECT_EQ(typed(), std::vector<std::string>{"你好吗"});
}

// The engine reads no more than 39 letters: a longer composition is searched only that far,
// and when that finds nothing, only shorter beginnings are tried, never the whole of it.
TEST_F(KL26KeyBoardViewTest, ALongCompositionIsSearchedOnlyAsFarAsTheEngineReads) {
  makePanel(1);
  const std::string letters(60, 'b');
  type(letters.substr(0, 59));
  engine.searched.clear();
  type("b");
  // Its 39 letters, then 38 down to 1, then the 39 again: the same at any length.
  ASSERT_EQ(engine.searched.size(), 40u);
  EXPECT_EQ(engine.searched.front(), letters.substr(0, 39));
  EXPECT_EQ(engine.searched[1], letters.substr(0, 38));
  EXPECT_EQ(engine.searched.back(), letters.substr(0, 39));
  EXPECT_EQ(shown(), std::vector<std::string>{letters});  // offered as typed
}

TEST_F(KL26KeyBoardViewTest, ALetterClosesAnOpenListAndComposes) {
  makePanel(1);
  panel->symbolBtnClicked();
  ASSERT_TRUE(panel->symbolBtn()->isSelected());
  type("nihao");
  EXPECT_FALSE(panel->symbolBtn()->isSelected());
  EXPECT_EQ(panel->candidateView()->type(), KLCandidateListType::kWords);
  EXPECT_EQ(shown().front(), "你好");

  // The numeric panel covers the keys, so this letter comes from the tablet strip's way in.
  panel->delAllAction();
  panel->numberBtnClicked();
  ASSERT_FALSE(panel->numericViewIfCreated()->isHidden());
  panel->buttonClicked(letterKey('n'));
  settle();
  EXPECT_FALSE(panel->numberBtn()->isSelected());
  EXPECT_TRUE(panel->numericViewIfCreated()->isHidden());
}

// ---- Deleting ------------------------------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, DeleteShortensTheCompositionBeforeTheHostText) {
  engine.searches["n"] = {{"你"}, {0, 1}};
  makePanel(1);
  type("ni");
  panel->clearBtnClicked();
  settle();
  EXPECT_EQ(panel->pinyin(), "n");
  EXPECT_EQ(shown(), std::vector<std::string>{"你"});
  panel->clearBtnClicked();
  settle();
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(panel->pinyinLabel()->frame().width(), 0);
  EXPECT_EQ(host.field.deleteCount(), 0);
  panel->clearBtnClicked();
  EXPECT_EQ(host.field.deleteCount(), 1);

  // The left swipe throws a composition away and deletes nothing; with nothing composed it
  // does nothing at all.
  type("nihao");
  panel->delAllAction();
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(shown().empty());
  panel->delAllAction();
  EXPECT_EQ(host.field.deleteCount(), 1);
}

// ---- Choosing ------------------------------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, PartialChoiceShowsWhatFollowsThenCompletes) {
  makePanel(1);
  type("laoshihao");
  engine.choices = {{{"好", "号"}, "", {0, 3, 6, 9}}, {{}, "老实好", {}}};
  panel->selectWordClicked(KLCandidateItem(std::string("老实")), 1, KLCandidateListType::kWords);
  EXPECT_EQ(shown(), (std::vector<std::string>{"好", "号"}));
  EXPECT_EQ(panel->pinyinLabel()->text(), "lao'shi'hao");
  EXPECT_EQ(panel->pinyin(), "laoshihao");
  EXPECT_TRUE(typed().empty());

  panel->candidateView()->selectIndex(0);
  EXPECT_EQ(engine.chosen, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(typed(), std::vector<std::string>{"老实好"});
  EXPECT_EQ(learned("lao'shi'hao"), std::vector<std::string>{"老实好"});
}

// The engine decodes a limited number of syllables: the letters past them stay composed
// after the decoded part is chosen, and are searched again.
TEST_F(KL26KeyBoardViewTest, UndecodedLettersBecomeTheNextComposition) {
  engine.searches["nihaoma"] = {{"你好", "你"}, {0, 2, 5}};
  engine.searches["ma"] = {{"吗", "马"}, {0, 2}};
  makePanel(1);
  type("nihaoma");
  engine.choices = {{{}, "你好", {}}};
  panel->candidateView()->selectIndex(0);
  settle();
  EXPECT_EQ(typed(), std::vector<std::string>{"你好"});
  EXPECT_EQ(panel->pinyin(), "ma");
  ASSERT_FALSE(shown().empty());
  EXPECT_EQ(shown().front(), "吗");
}

TEST_F(KL26KeyBoardViewTest, WordsFromOutsideTheEngineAreLearnedAndCommittedAtOnce) {
  makePanel(1);
  type("nihao");
  panel->selectWordClicked(KLCandidateItem(std::string("nihao")), -1, KLCandidateListType::kWords);
  EXPECT_TRUE(engine.chosen.empty());
  EXPECT_EQ(typed(), std::vector<std::string>{"nihao"});
  EXPECT_EQ(learned("ni'hao"), std::vector<std::string>{"nihao"});
  EXPECT_TRUE(shown().empty());
  // An index the engine never gave is refused.
  type("nihao");
  panel->selectWordClicked(KLCandidateItem(std::string("你好")), 7, KLCandidateListType::kWords);
  EXPECT_TRUE(engine.chosen.empty());
}

TEST_F(KL26KeyBoardViewTest, ReturnSpaceAndPointByMode) {
  struct Case {
    int stored;
    const char* composing;
    const char* key;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {1, "nihao", "return", {"nihao"}},
      {1, "nihao", "space", {"你好"}},
      {1, "nihao", "point", {"你好", "。"}},
      {1, "", "return", {"\n"}},
      {1, "", "space", {" "}},
      {1, "", "point", {"。"}},
      {3, "", "return", {"\n"}},
      {3, "", "space", {" "}},
      {3, "", "point", {"."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " composing '" + c.composing + "' stored " +
                 std::to_string(c.stored));
    makePanel(c.stored);
    host.field.clearLog();
    type(c.composing);
    const std::string k = c.key;
    platform::Button* key = k == "return"  ? panel->okBtn()
                            : k == "space" ? panel->blankBtn()
                                           : panel->pointBtn();
    driver->tap(*key);
    EXPECT_EQ(typed(), c.typed);
    EXPECT_EQ(panel->pinyin(), "");
    EXPECT_TRUE(engine.chosen.empty());
  }
}

TEST_F(KL26KeyBoardViewTest, TimeCandidateOpensItsPopUpWhoseOptionEndsTheComposition) {
  makePanel(1);
  type("nihao");
  auto time = std::make_shared<KLNineKeyWord>();
  time->setHanzi("14:05");
  time->setDatatype(KLWordDataType::kTime);
  panel->showTimeView(time);
  ASSERT_NE(panel->timeView(), nullptr);
  EXPECT_EQ(panel->timeView()->superview(), panel.get());
  panel->showTime("14:05");
  EXPECT_EQ(typed(), std::vector<std::string>{"14:05"});
  EXPECT_EQ(panel->pinyin(), "");
  // The next choice closes a pop-up still open.
  panel->showTimeView(time);
  panel->selectWordClicked(KLCandidateItem(std::string("1")), 0, KLCandidateListType::kNumbers);
  EXPECT_EQ(panel->timeView(), nullptr);
}

TEST_F(KL26KeyBoardViewTest, GridLooksOfThePinyinLabel) {
  makePanel(1);
  type("nihao");
  panel->candidateView()->pushClicked();
  EXPECT_EQ(panel->pinyinLabel()->candidateStatus(), KLCandidateStatus::kExpanded);
  EXPECT_EQ(panel->pinyinLabel()->text(), "  ni'hao");
  // Over the grid the pinyin runs up to 4 points before the close key (a quarter of the bar,
  // 93.75 points, from the right edge).
  EXPECT_EQ(panel->pinyinLabel()->frame(), (platform::Rect{0, 0, 375 - 93.75 - 4, 45}));
  panel->candidateView()->pushClicked();
  EXPECT_EQ(panel->pinyinLabel()->text(), "ni'hao");
  // Over the words it is the bar's top line, up to 4 points before the expand key.
  EXPECT_EQ(panel->pinyinLabel()->frame(), (platform::Rect{6, 0, 375 - 45 - 4 - 6, 16}));
  EXPECT_EQ(panel->candidateView()->collectView()->frame().y(), 16);
}

// ---- Symbols, numbers and mail domains ------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, PickingASymbolCountsItCommitsItAndClosesTheList) {
  makePanel(1);
  panel->symbolBtnClicked();
  ASSERT_EQ(panel->candidateView()->type(), KLCandidateListType::kSymbols);
  const auto symbols = shown();
  ASSERT_FALSE(symbols.empty());
  const std::string last = symbols.back();
  panel->selectWordClicked(KLCandidateItem(last), static_cast<int>(symbols.size()) - 1,
                           KLCandidateListType::kSymbols);
  EXPECT_FALSE(panel->symbolBtn()->isSelected());
  ASSERT_EQ(typed().size(), 1u);
  EXPECT_EQ(typed()[0], last.substr(last.find_first_not_of(" \t")));
  EXPECT_NEAR(panel->candidateViewHeight(), 45, 1e-9);
  // Counted: picked twice, the last symbol passes the one before it.
  panel->symbolBtnClicked();
  panel->selectWordClicked(KLCandidateItem(last), 0, KLCandidateListType::kSymbols);
  panel->symbolBtnClicked();
  const auto again = shown();
  EXPECT_LT(std::find(again.begin(), again.end(), last) - again.begin(),
            static_cast<long>(symbols.size()) - 1);
}

TEST_F(KL26KeyBoardViewTest, NumberListLowersTheKeyboardAndStaysOpenForDigits) {
  makePanel(1);
  panel->numberBtnClicked();
  EXPECT_EQ(host.calls["number low"], 1);
  ASSERT_NE(panel->numericViewIfCreated(), nullptr);
  EXPECT_FALSE(panel->numericViewIfCreated()->isHidden());
  EXPECT_NEAR(panel->numericViewIfCreated()->frame().height(), 280, 1e-9);
  panel->selectWordClicked(KLCandidateItem(std::string("5")), 4, KLCandidateListType::kNumbers);
  EXPECT_TRUE(panel->numberBtn()->isSelected());
  EXPECT_EQ(typed(), std::vector<std::string>{"5"});
  panel->numericInputGoBack();
  EXPECT_EQ(host.calls["number high"], 1);
  EXPECT_TRUE(panel->numericViewIfCreated()->isHidden());
}

TEST_F(KL26KeyBoardViewTest, AtKeyOffersMailDomainsOnce) {
  makePanel(3);
  driver->tap(*panel->atBtn());
  ASSERT_NE(panel->atCloseBtn(), nullptr);
  EXPECT_EQ(panel->candidateView()->type(), KLCandidateListType::kMailDomains);
  EXPECT_EQ(shown(), KL26KeyBoardView::mailDomains());
  EXPECT_EQ(KL26KeyBoardView::mailDomains().size(), 13u);
  driver->tap(*panel->atBtn());
  EXPECT_EQ(typed(), (std::vector<std::string>{"@", "@"}));
  EXPECT_EQ(panel->bubbleView(), nullptr);
  panel->selectWordClicked(KLCandidateItem(std::string("qq.com")), 0,
                           KLCandidateListType::kMailDomains);
  EXPECT_EQ(typed().back(), "qq.com");
  EXPECT_EQ(panel->atCloseBtn(), nullptr);
  EXPECT_TRUE(shown().empty());
}

// ---- Modes and shift -------------------------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, ChineseEnglishKeyFollowsTheStoredValue) {
  auto stored = [] {
    return platform::SettingsStore::standard()->integerForKey("keyboard_switch");
  };
  makePanel(1);
  type("nihao");
  driver->tap(*panel->chineseEngBtn());
  EXPECT_EQ(typed(), std::vector<std::string>{"你好"});
  EXPECT_EQ(panel->ceStatus(), 0);
  EXPECT_EQ(stored(), 3);
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_GE(engine.resets, 1);
  EXPECT_FALSE(panel->shiftEngBtn()->isHidden());
  EXPECT_TRUE(panel->commaBtn()->isHidden());
  EXPECT_FALSE(panel->atBtn()->isHidden());
  driver->tap(*panel->chineseEngBtn());
  EXPECT_EQ(panel->ceStatus(), 1);
  EXPECT_EQ(stored(), 1);
  EXPECT_TRUE(panel->shiftEngBtn()->isHidden());
  EXPECT_FALSE(panel->commaBtn()->isHidden());

  // English reached from the nine-key panel goes back there.
  panel->switchToEng();
  panel->goToNineEnglishState();
  driver->tap(*panel->chineseEngBtn());
  EXPECT_EQ(host.calls["to nine-key"], 1);
  EXPECT_EQ(stored(), 0);
}

TEST_F(KL26KeyBoardViewTest, EnteringEnglishEndsALiveComposition) {
  makePanel(1);
  type("nihao");
  const int resets = engine.resets;
  panel->initToEnglish();
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(engine.resets, resets + 1);
  EXPECT_TRUE(typed().empty());
}

TEST_F(KL26KeyBoardViewTest, ShiftTapDoubleTapAndHold) {
  makePanel(3);
  driver->tap(*panel->shiftEngBtn());
  type("ab");
  EXPECT_EQ(typed(), (std::vector<std::string>{"A", "b"}));

  host.field.clearLog();
  driver->tap(*panel->shiftEngBtn(), 2);
  EXPECT_EQ(panel->englishStatus(), 2);
  type("ab");
  driver->tap(*panel->shiftEngBtn());
  type("c");
  EXPECT_EQ(typed(), (std::vector<std::string>{"A", "B", "c"}));

  host.field.clearLog();
  const int finger = driver->touchDown(*panel->shiftEngBtn());
  driver->wait(0.2);
  type("a");
  driver->touchUp(finger);
  type("b");
  EXPECT_EQ(typed(), (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(panel->englishStatus(), 0);
}

TEST_F(KL26KeyBoardViewTest, CommaDoubleTapCommitsOneComma) {
  makePanel(1);
  driver->tap(*panel->commaBtn(), 2);
  EXPECT_EQ(typed(), std::vector<std::string>{"，"});
}

// Inside the tablet panel the strip shows the words and takes the choice back.
TEST_F(KL26KeyBoardViewTest, TabletStripShowsTheListAndChoosesThroughThePanel) {
  makePanel(1, platform::DeviceProfile::iPad());
  auto strip = KLIPadSelectionView::create({0, 0, 700, 264}, 0);
  strip->setCurrentKeyboardView(panel.get());
  panel->setSelectView(strip.get());
  type("nihao");
  const auto& top = strip->topCandidateView().candidates();
  ASSERT_TRUE(top && !top->empty());
  EXPECT_EQ(candidateText(top->front()), "你好");
  EXPECT_TRUE(panel->pinyinLabel()->isHidden());
  const auto& left = strip->leftCandidateView().candidates();
  ASSERT_TRUE(left && !left->empty());
  EXPECT_EQ(candidateText(left->front()), panel->chineseSymbolArray().front());
  engine.choices = {{{}, "你好", {}}};
  strip->selectFirstCandidate();
  EXPECT_EQ(typed(), std::vector<std::string>{"你好"});
  strip->layoutIfNeeded();
}

// ---- Keys, bubble and long press ------------------------------------------------------------

TEST_F(KL26KeyBoardViewTest, OnlyLetterTagsType) {
  makePanel(3);
  for (int tag : {Q + 26, Q + 27, Q - 1}) {
    auto stranger = platform::Button::create();
    stranger->setTag(tag);
    panel->buttonClicked(*stranger);
  }
  EXPECT_TRUE(typed().empty());
}

// Over a key of a lower row the bubble's head hides the keys of the row above whole: none
// shows its top above the bubble, on any screen class.
TEST_F(KL26KeyBoardViewTest, BubbleHidesTheRowAboveWhole) {
  for (const auto& device : {platform::DeviceProfile::iPhone5(), platform::DeviceProfile::iPhone6(),
                             platform::DeviceProfile::iPhone6Plus()}) {
    SCOPED_TRACE(device.name);
    makePanel(1, device);
    for (int tag : {Q + 10, Q + 14, Q + 18, Q + 20, Q + 25}) {  // A, G, L, Z, M
      const int finger = driver->touchDown(*panel->key(tag));
      ASSERT_NE(panel->bubbleView(), nullptr);
      const platform::Rect bubble = panel->bubbleView()->frame();
      const double rowAboveTop =
          panel->keyView()->frame().y() + panel->key(tag < Q + 19 ? Q : Q + 10)->frame().y();
      EXPECT_LE(bubble.y(), rowAboveTop) << tag;
      driver->touchUp(finger);
    }
  }
}

TEST_F(KL26KeyBoardViewTest, BubbleFollowsTheFingerAndCancelledTouchesTakeItDown) {
  makePanel(1);
  struct Case {
    int tag;
    const char* image;
  };
  for (const Case& c :
       {Case{Q, "bubble_left_6"}, Case{Q + 9, "bubble_right_6"}, Case{Q + 14, "bubble_middle_6"}}) {
    SCOPED_TRACE(c.image);
    platform::Button& key = *panel->key(c.tag);
    const int finger = driver->touchDown(key);
    ASSERT_NE(panel->bubbleView(), nullptr);
    const platform::Rect bubble = panel->bubbleView()->frame();
    const auto image = platform::Image::named(c.image);
    ASSERT_NE(image, nullptr);
    // Within the panel: over the top row the head gives up what would rise above it.
    EXPECT_GE(bubble.y(), 0);
    EXPECT_EQ(bubble.width(), image->size().width);
    EXPECT_NEAR(bubble.height(), std::min(image->size().height, bubble.maxY()), 1e-9);
    EXPECT_NEAR(bubble.maxY(), panel->keyView()->frame().y() + key.frame().maxY(), 1e-9);
    if (c.tag == Q) {
      EXPECT_NEAR(bubble.x(), key.frame().x() - 1, 1e-9);
    }
    if (c.tag == Q + 9) {
      EXPECT_NEAR(bubble.maxX(), key.frame().maxX() + 1, 1e-9);
    }
    EXPECT_EQ(panel->bubbleLabel()->font().pointSize, 41);
    driver->touchUp(finger);
    EXPECT_EQ(panel->bubbleView(), nullptr);
  }
  driver->touchDown(*panel->key(Q + 3));
  driver->cancelAll();
  EXPECT_EQ(panel->bubbleView(), nullptr);
  EXPECT_TRUE(typed().empty());
}

// Turned, a key is wider than the art's stem (the turned screen is of the small class: a
// 28-point stem): the bubble widens by the difference, so that its stem covers the whole key
// and no letter peeks out.
TEST_F(KL26KeyBoardViewTest, TurnedBubbleCoversItsKey) {
  makePanel(1);
  platform::Environment::setOrientation(platform::Orientation::LandscapeLeft);
  panel->setCurrentLandscape(true);
  panel->initToChinese();
  const struct {
    int tag;
    const char* image;
  } cases[] = {{Q, "bubble_left"}, {Q + 9, "bubble_right"}, {Q + 14, "bubble_middle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    platform::Button& key = *panel->key(c.tag);
    ASSERT_GT(key.frame().width(), 28 + 10);
    const int finger = driver->touchDown(key);
    ASSERT_NE(panel->bubbleView(), nullptr);
    const platform::Rect bubble = panel->bubbleView()->frame();
    EXPECT_NEAR(bubble.width(),
                platform::Image::named(c.image)->size().width + key.frame().width() - 28, 1e-9);
    EXPECT_LE(bubble.x(), key.frame().x());
    EXPECT_GE(bubble.maxX(), key.frame().maxX());
    driver->touchUp(finger);
  }
}

TEST_F(KL26KeyBoardViewTest, LongPressTypesTheSelectedCase) {
  makePanel(3);
  driver->hold(*panel->key(Q), 0.7);
  EXPECT_EQ(typed(), std::vector<std::string>{"Q"});
  EXPECT_EQ(panel->longPressView(), nullptr);
  EXPECT_EQ(panel->longPressButtonTag(), 0);

  host.field.clearLog();
  platform::Button& q = *panel->key(Q);
  const int finger = driver->touchDown(q);
  driver->wait(0.6);
  ASSERT_NE(panel->longPressView(), nullptr);
  EXPECT_EQ(panel->bubbleView(), nullptr);
  const platform::Point centre = driver->centerOf(q);
  driver->moveTo(finger, {centre.x + KLLongPressView::metrics().labelWidth, centre.y});
  driver->touchUp(finger);
  EXPECT_EQ(typed(), std::vector<std::string>{"q"});
}

TEST_F(KL26KeyBoardViewTest, LongPressCardsOfTheTopRowStayInsideThePanel) {
  for (const auto& device : {platform::DeviceProfile::iPhone5(), platform::DeviceProfile::iPhone6(),
                             platform::DeviceProfile::iPhone6Plus()}) {
    for (int tag : {Q, Q + 9}) {  // Q and P, the two ends of the top row
      SCOPED_TRACE(device.name + (tag == Q ? " Q" : " P"));
      makePanel(3, device);
      platform::Button& key = *panel->key(tag);
      const int finger = driver->touchDown(key);
      driver->wait(0.6);
      ASSERT_NE(panel->longPressView(), nullptr);
      const platform::ImageView& card = panel->longPressView()->popView();
      const platform::Rect inPanel = card.convertRectToView(card.bounds(), panel.get());
      EXPECT_GE(inPanel.y(), 0);
      EXPECT_GE(inPanel.x(), 0);
      EXPECT_LE(inPanel.maxX(), panel->bounds().width());
      // Still above the key's middle, where the finger is.
      EXPECT_LT(inPanel.maxY(), key.convertPointToView(key.bounds().center(), panel.get()).y);
      driver->touchUp(finger);
    }
  }
}

TEST_F(KL26KeyBoardViewTest, LongPressWhileComposingTypesALetterAndCancelledPressesLeaveNothing) {
  engine.searches["nih"] = {{"你"}, {0, 2}};
  makePanel(1);
  type("ni");
  driver->hold(letterKey('h'), 0.7);
  settle();
  EXPECT_EQ(panel->pinyin(), "nih");
  EXPECT_EQ(panel->longPressView(), nullptr);

  panel->delAllAction();
  driver->touchDown(*panel->key(Q));
  driver->wait(0.6);
  ASSERT_NE(panel->longPressView(), nullptr);
  driver->cancelAll();
  EXPECT_EQ(panel->longPressView(), nullptr);
  EXPECT_EQ(panel->longPressButtonTag(), 0);
  for (const auto& v : panel->subviews())
    EXPECT_EQ(dynamic_cast<KLLongPressViewForQWERT*>(v.get()), nullptr);
  EXPECT_TRUE(typed().empty());
}

}  // namespace
}  // namespace pavona
