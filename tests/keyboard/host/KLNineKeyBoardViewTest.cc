#include <filesystem>
#include <fstream>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLLongPressViewForNine.h"
#include "platform/DispatchQueue.h"
#include "platform/StepSequence.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/NineKeyFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using Strings = std::vector<std::string>;

class KLNineKeyBoardViewTest : public test::NineKeyFixture {
 protected:
  KLNineKeyBoardViewTest() {
    // 你好 as one word and as two characters; the rest after 你 is 426.
    search_->words["64426"] = {"你好:ni'hao", "你:ni", "尼:ni", "米:mi"};
    search_->words["426"] = {"好:hao", "号:hao", "高:gao"};
    search_->syllables["64426"] = {"ni", "mi"};
    search_->syllables["426"] = {"hao", "gao"};
  }
  /// Stored nine-key words for the digits: "hanzi:pingyinshow".
  static Strings learned(const std::string& digits) {
    Strings out;
    for (const auto& w : KLUserDictOperate::getWordArrayByPingyin(digits, 1))
      out.push_back(w->hanzi().value_or("") + ":" + w->pinyin().value_or(""));
    return out;
  }
  void tapMain(KLNineKeyBoardView& panel, int index) {
    panel.candidateView(panel.candidateCollectioView(), index);
  }
};

// 6-4-4-2-6 and the first candidate: one phrase committed, learned on board 1 under the whole
// digit string with its pinyin for display, and the panel idle again.
TEST_F(KLNineKeyBoardViewTest, TypingAndChoosingTheFirstCandidateCommitsAndLearns) {
  auto panel = makePanel();
  type(*panel, "64426");
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kComposing);
  EXPECT_EQ(panel->pinyin(), "64426");
  EXPECT_EQ(panel->searchingPinyin(), "ni'hao");
  EXPECT_EQ(texts(panel->candidateCollectioView().candidates()).front(), "你好");
  // The column: syllables whose digits begin the string, longest first, then the key's
  // remaining letters.
  EXPECT_EQ(texts(panel->verticalCandidateView().candidates()),
            (Strings{"mi", "ni", "o", "m", "n"}));
  EXPECT_EQ(panel->firstCandidateButton().hanziLabel().text(), "你好");

  panel->selectFirstCandidate();
  EXPECT_EQ(controller_.commits, Strings{"你好"});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_FALSE(panel->chineseCandidates());
  EXPECT_EQ(panel->verticalCandidateView().candidates(), panel->chineseSymbolList());
  EXPECT_EQ(learned("64426"), Strings{"你好:ni'hao"});
  EXPECT_EQ(panel->candidateCollectionViewType(), KLCandidateCollectionViewType::kMainBar);
}

TEST_F(KLNineKeyBoardViewTest, WarmUpLoadsTheSearchOffTheMainThread) {
  auto queue = std::make_shared<platform::DispatchQueue>("test.background");
  queue->setManual(true);
  platform::DispatchQueue::setGlobal(queue);
  auto panel = makePanel();
  platform::OwnedWork work;
  platform::StepSequence start(work.group());
  panel->warmUp(start);
  EXPECT_EQ(search_->warmUps, 0);
  queue->runAll();
  EXPECT_EQ(search_->warmUps, 1);
  platform::DispatchQueue::setGlobal(nullptr);
}

// 你 first holds the character and searches the rest; 好 then commits both as one phrase.
TEST_F(KLNineKeyBoardViewTest, TwoStepChoiceHoldsTheFirstHanzi) {
  auto panel = makePanel();
  type(*panel, "64426");
  tapMain(*panel, 1);  // 你
  EXPECT_TRUE(controller_.commits.empty());
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kComposing);
  EXPECT_TRUE(panel->isSelectingCandidates());
  EXPECT_EQ(panel->fixedHanzi(), "你");
  EXPECT_EQ(panel->fixedPinyin(), "ni");
  EXPECT_EQ(panel->displayPinyin(), "你'hao");
  EXPECT_EQ(search_->searches.back(), "426|(nil)");
  EXPECT_EQ(texts(panel->chineseCandidates()).front(), "好");
  EXPECT_EQ(panel->firstCandidateButton().hanziLabel().text(), "你好");
  // The column now offers the syllables of the digits left, 426.
  EXPECT_EQ(texts(panel->verticalCandidateView().candidates()).front(), "gan");

  tapMain(*panel, 0);  // 好
  EXPECT_EQ(controller_.commits, Strings{"你好"});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_FALSE(panel->isSelectingCandidates());
  EXPECT_EQ(learned("64426"), Strings{"你好:ni'hao"});
}

// A learned phrase is offered first next time, but never behind a hanzi already chosen.
TEST_F(KLNineKeyBoardViewTest, StoredPhraseIsNotMergedWhileHanziAreHeld) {
  auto panel = makePanel();
  type(*panel, "64426");
  panel->selectFirstCandidate();
  type(*panel, "64426");
  tapMain(*panel, 1);  // 你 held; the stored 你好 must not follow it
  EXPECT_NE(texts(panel->chineseCandidates()).front(), "你好");
  panel->selectFirstCandidate();
  EXPECT_EQ(controller_.commits, (Strings{"你好", "你好"}));
}

// A syllable chosen in the column is fixed; a hanzi whose pinyin then covers every digit
// commits at once, with that pinyin for display.
TEST_F(KLNineKeyBoardViewTest, SyllableFromTheColumnThenAHanzi) {
  search_->words["426"] = {"你好:hao", "你:"};
  auto panel = makePanel();
  type(*panel, "64426");
  panel->selectLeftCandidateAtIndex(1);  // "ni"
  EXPECT_EQ(panel->fixedPinyin(), "ni");
  EXPECT_EQ(search_->searches.back(), "426|ni");
  EXPECT_EQ(texts(panel->chineseCandidates()).front(), "你好");
  tapMain(*panel, 0);
  EXPECT_EQ(controller_.commits, Strings{"你好"});
  EXPECT_EQ(learned("64426"), Strings{"你好:ni'hao"});
  // An index past the syllables does nothing.
  type(*panel, "64426");
  panel->selectLeftCandidateAtIndex(40);
  EXPECT_FALSE(panel->fixedPinyin());
}

// The delete key: first the held choices, then the fixed syllables, then digits one by one,
// then the host's text.
TEST_F(KLNineKeyBoardViewTest, DeleteLadder) {
  auto panel = makePanel();
  type(*panel, "64426");
  tapMain(*panel, 1);
  panel->delAction();  // drops 你, keeps every digit
  EXPECT_FALSE(panel->isSelectingCandidates());
  EXPECT_FALSE(panel->fixedHanzi());
  EXPECT_EQ(panel->pinyin(), "64426");
  EXPECT_EQ(texts(panel->chineseCandidates()).front(), "你好");

  panel->selectLeftCandidateAtIndex(1);
  EXPECT_EQ(panel->fixedPinyin(), "ni");
  panel->delAction();  // drops the syllable
  EXPECT_FALSE(panel->fixedPinyin());
  EXPECT_EQ(panel->pinyin(), "64426");

  for (const char* left : {"6442", "644", "64", "6"}) {
    panel->delAction();
    EXPECT_EQ(panel->pinyin(), left);
  }
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kComposing);
  panel->delAction();
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(controller_.calls.empty());
  panel->delAction();
  EXPECT_EQ(controller_.calls, Strings{"delete"});
}

TEST_F(KLNineKeyBoardViewTest, SwipeOnDeleteCancelsWithoutTouchingTheHost) {
  auto panel = makePanel();
  type(*panel, "64426");
  panel->delAllAction();
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_EQ(panel->pinyin(), "");
  EXPECT_TRUE(controller_.calls.empty());
}

// The option keys: each enters its list, a second tap returns to idle, another key switches.
TEST_F(KLNineKeyBoardViewTest, StatusTableOfTheOptionKeys) {
  auto panel = makePanel();
  auto press = [&](int tag) { panel->optionButtonTapped(key(*panel, tag)); };
  struct Step {
    int tag;
    NineKeyStatus status;
  };
  const Step steps[] = {
      {KLNineKeyBoardView::kEmotionTag, NineKeyStatus::kEmoticons},
      {KLNineKeyBoardView::kEmotionTag, NineKeyStatus::kIdle},
      {KLNineKeyBoardView::kEmotionTag, NineKeyStatus::kEmoticons},
      {KLNineKeyBoardView::kNumberTag, NineKeyStatus::kNumbers},
      {KLNineKeyBoardView::kNumberTag, NineKeyStatus::kIdle},
      {KLNineKeyBoardView::kSymbolTag, NineKeyStatus::kSymbols},
      {KLNineKeyBoardView::kSymbolTag, NineKeyStatus::kIdle},
  };
  for (const Step& step : steps) {
    press(step.tag);
    EXPECT_EQ(panel->status(), step.status);
  }
  auto& bar = panel->candidateCollectioView();
  press(KLNineKeyBoardView::kEmotionTag);
  EXPECT_EQ(bar.candidates(), panel->emotionArray());
  EXPECT_EQ(bar.listType(), KLCandidateListType::kEmoticons);
  EXPECT_TRUE(panel->emotionButton()->isSelected());
  EXPECT_EQ(panel->verticalCandidateView().candidates(), panel->englishSymbolList());
  press(KLNineKeyBoardView::kNumberTag);
  EXPECT_EQ(bar.listType(), KLCandidateListType::kNumbers);
  EXPECT_FALSE(panel->emotionButton()->isSelected());
  EXPECT_TRUE(panel->numberButton()->isSelected());
  panel->numericInputGoBack();
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_TRUE(panel->numericViewIfCreated()->isHidden());
  press(KLNineKeyBoardView::kSymbolTag);
  EXPECT_EQ(bar.candidates(), panel->chineseSymbolList());
  EXPECT_EQ(bar.listType(), KLCandidateListType::kSymbols);
  // The column shows the same symbols in reverse.
  Strings reversed = texts(panel->chineseSymbolList());
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(texts(panel->verticalCandidateView().candidates()), reversed);
  panel->layoutIfNeeded();
}

// Lists outside composing: a number is entered and the list stays; an emoticon is entered
// without its spaces and the panel goes idle.
TEST_F(KLNineKeyBoardViewTest, NumberAndEmoticonTaps) {
  auto panel = makePanel();
  panel->optionButtonTapped(key(*panel, KLNineKeyBoardView::kNumberTag));
  tapMain(*panel, 9);
  EXPECT_EQ(controller_.commits, Strings{"0"});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kNumbers);
  panel->optionButtonTapped(key(*panel, KLNineKeyBoardView::kEmotionTag));
  tapMain(*panel, 3);  // " -_-||"
  EXPECT_EQ(controller_.commits.back(), "-_-||");
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  panel->layoutIfNeeded();
}

TEST_F(KLNineKeyBoardViewTest, SendKey) {
  auto panel = makePanel();
  auto& send = key(*panel, KLNineKeyBoardView::kSendTag);
  panel->optionButtonTapped(send);
  type(*panel, "64426");
  panel->optionButtonTapped(send);
  EXPECT_EQ(controller_.commits, (Strings{"\n", "nihao"}));
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_EQ(panel->pinyin(), "");
  // A hanzi already chosen goes in before the letters of the rest, not lost with them.
  type(*panel, "64426");
  tapMain(*panel, 1);  // 你
  panel->optionButtonTapped(send);
  EXPECT_EQ(controller_.commits.back(), "你hao");
  EXPECT_EQ(panel->pinyin(), "");
  // A syllable fixed in the column that the engine finds nothing after: the fixed syllable
  // and the engine's spelling of the rest, not a bare line feed.
  search_->words.erase("426");
  type(*panel, "64426");
  panel->selectLeftCandidateAtIndex(1);  // "ni"
  ASSERT_TRUE(panel->chineseCandidates()->empty());
  panel->optionButtonTapped(send);
  EXPECT_EQ(controller_.commits.back(), "nigao");
  EXPECT_EQ(panel->pinyin(), "");
  panel->setOkButtonTitle("搜索");
  EXPECT_EQ(send.title(platform::ControlStateNormal), "搜索");
  // The title also went to the numeric panel, made (hidden) for it; the next layout of the
  // panel sizes it.
  panel->setLandscape(false);
  panel->numericViewIfCreated()->layoutIfNeeded();
}

// Key 1 enters "@" even mid-composition; space enters a space when there is nothing to
// choose, chooses the first candidate otherwise, and keeps the digits when the bar is empty.
TEST_F(KLNineKeyBoardViewTest, KeyOneAndSpace) {
  auto panel = makePanel();
  auto& space = key(*panel, KLNineKeyBoardView::kSpaceTag);
  panel->characterButtonTapped(space);
  type(*panel, "64426");
  panel->characterButtonTapped(key(*panel, KLNineKeyBoardView::kFirstLetterTag));
  EXPECT_EQ(panel->pinyin(), "64426");
  panel->characterButtonTapped(space);
  EXPECT_EQ(controller_.commits, (Strings{" ", "@", "你好"}));

  // With candidates held but nothing on the bar to choose, the digits stay.
  type(*panel, "64426");
  panel->updateMainCandidateBar(nullptr);
  panel->characterButtonTapped(space);
  EXPECT_EQ(controller_.commits.size(), 3u);
  EXPECT_EQ(panel->pinyin(), "64426");
}

// An English word among the candidates goes in at once.
TEST_F(KLNineKeyBoardViewTest, EnglishWordCommitsAtOnce) {
  search_->words["46"] = {"个:ge"};
  search_->syllables["46"] = {"go"};
  auto panel = makePanel();
  type(*panel, "46");
  const auto& list = *panel->chineseCandidates();
  auto english = std::find_if(list.begin(), list.end(), [](const KLCandidateItem& item) {
    auto word = candidateWord(item);
    return word && word->datatype() == KLWordDataType::kEnglish;
  });
  ASSERT_NE(english, list.end());
  const std::string text = candidateText(*english).value_or("");
  tapMain(*panel, static_cast<int>(english - list.begin()));
  EXPECT_EQ(controller_.commits, Strings{text});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  EXPECT_TRUE(learned("46").empty());
}

// A time candidate opens its pop-up and commits nothing until an entry is chosen.
TEST_F(KLNineKeyBoardViewTest, TimeCandidateOpensItsPopUp) {
  search_->words["7445426"] = {"时间:shi'jian"};
  auto panel = makePanel();
  type(*panel, "7445426");
  ASSERT_EQ(panel->chineseCandidates()->size(), 2u);
  tapMain(*panel, 1);
  ASSERT_TRUE(panel->timeView());
  EXPECT_EQ(panel->timeView()->superview(), panel.get());
  EXPECT_TRUE(controller_.commits.empty());
  panel->showTime("14:05");
  EXPECT_EQ(controller_.commits, Strings{"14:05"});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  allowZeroSizedViews();
}

// A contact name first on the bar shows the contact marker on the first-candidate button.
TEST_F(KLNineKeyBoardViewTest, ContactMarkerOnTheFirstCandidate) {
  KLUserDictOperate::insertDataToWordList(
      {"李明", 1, "54664", -1, 1, "li'ming", KLWordDataType::kContactName}, 1);
  search_->words["54664"] = {"李明:li'ming"};
  auto panel = makePanel();
  type(*panel, "54664");
  EXPECT_TRUE(panel->firstCandidateButton().hanziLabel().isHeadShow());
  panel->delAllAction();
  EXPECT_FALSE(panel->firstCandidateButton().hanziLabel().isHeadShow());
}

class KLNineKeySymbolTest : public KLNineKeyBoardViewTest {
 protected:
  KLNineKeySymbolTest() {
    // A small symbol store of our own: one bracket pair and a comma, before first use.
    SQLite::Database db(KLStoreDatabase::pathFor("user_symbol.sqlite").string(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table chinesesymbol (name text, feq integer, pair integer)");
    db.exec("create table englishsymbol (name text, feq integer, pair integer)");
    db.exec(
        "insert into chinesesymbol values ('，', 9, null), ('（', 5, 1), ('）', 5, 1),"
        " ('。', 3, null); insert into englishsymbol values (',', 1, null)");
  }
};

// An opening bracket puts its partner first; the partner restores the store's order.
TEST_F(KLNineKeySymbolTest, SymbolPairCycle) {
  auto panel = makePanel();
  auto& column = panel->verticalCandidateView();
  const Strings stored = texts(panel->chineseSymbolList());
  ASSERT_EQ(stored.size(), 4u);
  const int open = static_cast<int>(std::find(stored.begin(), stored.end(), "（") - stored.begin());
  panel->candidateView(column, open);
  EXPECT_EQ(controller_.commits, Strings{"（"});
  EXPECT_TRUE(panel->isSymbolPair());
  const Strings paired = texts(column.candidates());
  EXPECT_EQ(paired.front(), "）");
  EXPECT_EQ(std::count(paired.begin(), paired.end(), "）"), 1);
  panel->candidateView(column, 0);
  EXPECT_EQ(controller_.commits, (Strings{"（", "）"}));
  EXPECT_FALSE(panel->isSymbolPair());
  EXPECT_EQ(panel->symbolStr(), "");
  EXPECT_EQ(texts(column.candidates()), texts(panel->chineseSymbolList()));
  EXPECT_NE(texts(column.candidates()).front(), "）");
  EXPECT_EQ(panel->candidateCollectionViewType(), KLCandidateCollectionViewType::kPinyinColumn);
}

// Long press on a letter key while nothing is typed: the row opens, a release enters the
// selected letter. Typed digits, key 1 and a cancelled press enter nothing.
TEST_F(KLNineKeyBoardViewTest, LongPressOnALetterKey) {
  auto panel = makePanel();
  platform::TouchDriver driver(panel);
  auto& mno = key(*panel, 29298);
  driver.hold(mno, 0.8);
  EXPECT_EQ(controller_.commits, Strings{"O"});
  EXPECT_FALSE(panel->longPressView());
  EXPECT_EQ(panel->longPressButtonTag(), 0);

  // Slide onto "m" before lifting.
  const int finger = driver.touchDown(mno);
  driver.wait(0.7);
  ASSERT_TRUE(panel->longPressView());
  auto& row = panel->longPressView()->popView();
  const auto* m = row.subviews()[3].get();
  driver.moveTo(finger, m->convertPointToView(m->bounds().center(), panel.get()));
  driver.touchUp(finger);
  EXPECT_EQ(controller_.commits.back(), "m");

  // A cancelled press removes the row and enters nothing.
  driver.touchDown(mno);
  driver.wait(0.7);
  ASSERT_TRUE(panel->longPressView());
  driver.cancelAll();
  EXPECT_FALSE(panel->longPressView());
  EXPECT_EQ(panel->longPressButtonTag(), 0);
  EXPECT_EQ(controller_.commits.size(), 2u);

  driver.hold(key(*panel, 29293), 0.8);  // "@": no letters, no row
  EXPECT_FALSE(panel->longPressView());
  EXPECT_EQ(controller_.commits.size(), 2u);

  type(*panel, "6");
  driver.hold(mno, 0.8);
  EXPECT_EQ(controller_.commits.size(), 2u);
}

// A finger's tap on each key reaches what the key does: its row's action, not its tag.
TEST_F(KLNineKeyBoardViewTest, EveryKeyTapReachesItsAction) {
  struct Case {
    int tag;
    Strings calls;  // what the controller heard
    const char* pinyin;
    NineKeyStatus status;
  };
  const Case cases[] = {
      {29294, {}, "2", NineKeyStatus::kComposing},
      {29301, {}, "9", NineKeyStatus::kComposing},
      {KLNineKeyBoardView::kSpaceTag, {"commit  "}, "", NineKeyStatus::kIdle},
      {KLNineKeyBoardView::kEmotionTag, {}, "", NineKeyStatus::kEmoticons},
      {KLNineKeyBoardView::kNumberTag, {}, "", NineKeyStatus::kNumbers},
      {KLNineKeyBoardView::kSymbolTag, {}, "", NineKeyStatus::kSymbols},
      {KLNineKeyBoardView::kSendTag, {"commit \n"}, "", NineKeyStatus::kIdle},
      {KLNineKeyBoardView::kGlobeTag, {"globe"}, "", NineKeyStatus::kIdle},
      {KLNineKeyBoardView::kChineseEnglishTag, {"english"}, "", NineKeyStatus::kIdle},
  };
  search_->words["2"] = {"啊:a"};
  search_->words["9"] = {"我:wo"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    controller_.calls.clear();
    auto panel = makePanel();
    platform::TouchDriver driver(panel);
    driver.tap(key(*panel, c.tag));
    EXPECT_EQ(controller_.calls, c.calls);
    EXPECT_EQ(panel->pinyin(), c.pinyin);
    EXPECT_EQ(panel->status(), c.status);
  }
  // Key 1 shows only while the first-candidate button does not: over a list.
  auto panel = makePanel();
  panel->setStatus(NineKeyStatus::kSymbols);
  controller_.calls.clear();
  platform::TouchDriver(panel).tap(key(*panel, KLNineKeyBoardView::kFirstLetterTag));
  EXPECT_EQ(controller_.calls, Strings{"commit @"});
}

TEST_F(KLNineKeyBoardViewTest, GlobeAndChineseEnglishKeys) {
  auto panel = makePanel();
  panel->globalButtonTapped();
  panel->ceSwitchButtonTapped();
  EXPECT_EQ(controller_.calls, (Strings{"globe", "english"}));
}

TEST_F(KLNineKeyBoardViewTest, DeleteHintIsTheNineKeyPicture) {
  auto panel = makePanel();
  panel->threeTapAction();
  ASSERT_TRUE(panel->delImageView());
  ASSERT_TRUE(panel->delImageView()->image());
  panel->handleTapFrom();
  EXPECT_FALSE(panel->delImageView());
}

// On a tablet the selection strip shows the composition; the panel's own lists stay off it,
// and the strip's taps come back to the panel.
TEST_F(KLNineKeyBoardViewTest, TabletStripFollowsTheComposition) {
  useDevice(DeviceProfile::iPad());
  auto panel = makePanel();
  auto strip = KLIPadSelectionView::create({0, 0, 448, KLIPadSelectionView::keyboardHeight()});
  panel->setSelectView(strip.get());
  strip->setCurrentKeyboardView(panel.get());
  EXPECT_TRUE(panel->isNineKeyPanel());

  type(*panel, "64426");
  EXPECT_EQ(strip->topCandidateView().candidates(), panel->chineseCandidates());
  EXPECT_EQ(strip->leftCandidateView().candidates(), panel->currentPotentialPinyin());
  // The panel's own bar ignores updates here, so its expand key stays hidden.
  EXPECT_TRUE(panel->expandButton().isHidden());

  strip->currentKeyboardView()->selectLeftCandidateAtIndex(1);  // "ni"
  EXPECT_EQ(panel->fixedPinyin(), "ni");
  strip->currentKeyboardView()->selectCandidateAtIndex(0);
  EXPECT_EQ(controller_.commits.size(), 1u);

  // The panel's own lists stay in its own column: the strip's is not a second copy of it.
  panel->optionButtonTapped(key(*panel, KLNineKeyBoardView::kEmotionTag));
  EXPECT_FALSE(strip->topCandidateView().candidates());
  EXPECT_EQ(panel->verticalCandidateView().candidates(), panel->englishSymbolList());
  EXPECT_TRUE(strip->leftCandidateView().isHidden());
}

// ---- The searches nothing in the keyboard sends ----------------------------------------

TEST_F(KLNineKeyBoardViewTest, OneCharacterWordsFromTheCacheFile) {
  const std::string path = KLResourceManager::sharedManager()->firstKeyCachePath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << R"({"64": ["你", "尼", 7], "x": ["错"], "9": "not a list"})";
  auto panel = makePanel();
  EXPECT_EQ(panel->firstLetterCache().size(), 1u);
  type(*panel, "64");
  panel->searchOneCharWord();
  EXPECT_EQ(texts(panel->chineseCandidates()), (Strings{"你", "尼"}));
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kComposing);
  EXPECT_FALSE(panel->searchingPinyin());
}

TEST_F(KLNineKeyBoardViewTest, CacheFileThatIsNotOursReadsAsEmpty) {
  const std::string path = KLResourceManager::sharedManager()->firstKeyCachePath();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "bplist00\x01\x02 not json";
  auto panel = makePanel();
  EXPECT_TRUE(panel->firstLetterCache().empty());
}

TEST_F(KLNineKeyBoardViewTest, SearchBySeveralSpellingsTrimsToFourWhenNothingIsFound) {
  auto panel = makePanel();
  panel->searchWordByPinyinsInLibrary(Strings{"a", "b", "c", "d", "e", "f"});
  ASSERT_EQ(search_->searches.size(), 2u);
  EXPECT_EQ(search_->searches[0], "multiple f/1 e/1 d/1 c/1 b/1 a/1");
  EXPECT_EQ(search_->searches[1], "multiple d/1 c/1 b/1 a/1");
  EXPECT_EQ(panel->searchingPinyin(), "a");

  KLPinyinList readings = {KLPinyin::create("ni'hao", 5), KLPinyin::create("ni'gao", -2)};
  panel->searchWordByPinyinsInLibrary(readings);
  EXPECT_EQ(search_->searches.back(), "multiple ni'gao/-1 ni'hao/1");
}

TEST_F(KLNineKeyBoardViewTest, SegmentationTreeFillsTheColumn) {
  auto panel = makePanel();
  const Strings paths = panel->searchPinyinWithNumberByCreatingTree("64");
  EXPECT_NE(std::find(paths.begin(), paths.end(), "ni"), paths.end());
  ASSERT_TRUE(panel->currentPotentialPinyin());
  EXPECT_FALSE(panel->currentPotentialPinyin()->empty());
}

TEST_F(KLNineKeyBoardViewTest, MainQueueTaskRunsOnTheNextTurn) {
  auto panel = makePanel();
  bool ran = false;
  panel->asyncMain([&] { ran = true; });
  EXPECT_FALSE(ran);
  loop().advance(0);
  EXPECT_TRUE(ran);
}

// ---- The long-press row ------------------------------------------------------------------

TEST_F(KLNineKeyBoardViewTest, LongPressRowSizeAndPlace) {
  struct Case {
    DeviceProfile device;
    int tag;
    double width, height;
    Strings labels;
  };
  // The row is the letters' width, widened to cover whole the keys it reaches into (over the
  // bar, ABC's row reaches none).
  const Case cases[] = {
      // The worked example: PQRS on a 667-high screen, over GHI and JKL.
      {DeviceProfile::iPhone6(), 29299, 306, 46.525, {"P", "Q", "R", "S", "p", "q", "r", "s"}},
      {DeviceProfile::iPhone5(), 29294, 6 * 26.0 + 6, 41, {"A", "B", "C", "a", "b", "c"}},
      // Over JKL, MNO and the emoticon key.
      {DeviceProfile::iPhone6Plus(), 29301, 345, 48.4375, {"W", "X", "Y", "Z", "w", "x", "y", "z"}},
  };
  for (const Case& c : cases) {
    useDevice(c.device);
    auto panel = makePanel();
    auto popUp = std::make_shared<KLLongPressViewForNine>(panel->bounds());
    panel->addSubview(popUp);
    auto owner =
        std::static_pointer_cast<platform::Button>(panel->viewWithTag(c.tag)->shared_from_this());
    popUp->setOwnerButton(owner);
    const auto row = popUp->popView().frame();
    EXPECT_NEAR(row.width(), c.width, 1e-3);
    EXPECT_NEAR(row.height(), c.height, 1e-3);
    EXPECT_NEAR(row.maxY(), owner->frame().y() - 2, 1e-3);
    // Inside the panel, 2 points from either edge at most.
    EXPECT_GE(row.x(), 2);
    EXPECT_LE(row.maxX(), panel->bounds().width() - 2 + 1e-6);
    // No key shows a stub beside the row: each it reaches into it covers whole.
    for (const auto& key : panel->subviews()) {
      const bool isKey = dynamic_cast<KLBoardButton*>(key.get()) != nullptr ||
                         dynamic_cast<KLDeleteBtn*>(key.get()) != nullptr;
      if (!isKey || key->isHidden() || key == owner) continue;
      const platform::Rect f = key->frame();
      if (f.maxY() <= row.y() || f.y() >= row.maxY() || f.maxX() <= row.x() || f.x() >= row.maxX())
        continue;
      EXPECT_GE(f.x(), row.x() - 1e-6) << key->tag();
      EXPECT_LE(f.maxX(), row.maxX() + 1e-6) << key->tag();
    }
    Strings labels;
    for (const auto& v : popUp->popView().subviews())
      labels.push_back(static_cast<platform::Label&>(*v).text());
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(popUp->selectedWord(), c.labels[c.labels.size() / 2 - 1]);
  }
}

TEST_F(KLNineKeyBoardViewTest, LongPressRowClampsToThePanelNotTheScreen) {
  useDevice(DeviceProfile::iPad());
  auto panel = makePanel();  // 320 wide on a 768-wide screen
  auto popUp = std::make_shared<KLLongPressViewForNine>(panel->bounds());
  panel->addSubview(popUp);
  popUp->setOwnerButton(
      std::static_pointer_cast<platform::Button>(panel->viewWithTag(29301)->shared_from_this()));
  EXPECT_NEAR(popUp->popView().frame().maxX(), 318, 1e-6);
  popUp->setOwnerButton(
      std::static_pointer_cast<platform::Button>(panel->viewWithTag(29299)->shared_from_this()));
  EXPECT_NEAR(popUp->popView().frame().x(), 2, 1e-6);
  EXPECT_TRUE(KLLongPressViewForNine::lettersForTag(29293).empty());
}

}  // namespace
}  // namespace pavona
