// The QWERTY panel on the real engine, over a small dictionary built by our dictionary builder:
// searches on the background queue, the spelled pinyin, a whole-sentence choice that is learned
// twice (user word store and the engine's own), and letters past the engine's syllable limit.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "platform/SettingsStore.h"
#include "platform/TextDocumentProxy.h"
#include "tests/keyboard/data/SearchFixtures.h"
#include "tests/keyboard/host/HostFixture.h"
#include "tests/keyboard/host/KL26KeyBoardViewTestSupport.h"

namespace pavona {
namespace {

// Opening the decoder under sanitizers on a loaded machine takes seconds; the wait is a bound,
// not a speed target.
constexpr double kWait = 120;

class KL26KeyBoardViewSearchTest : public HostFixture {
 protected:
  KL26KeyBoardViewSearchTest() {
    // The stores' seeds, the English list and the syllable table from the build's bundle.
    for (const char* name :
         {"user_word.sqlite", "user_symbol.sqlite", "en_word.plist", "pinyin_number.plist"}) {
      const auto from = std::filesystem::path(PAVONA_BUNDLE_DIR) / name;
      if (std::filesystem::exists(from)) std::filesystem::copy_file(from, search_.bundle() / name);
    }
    useDevice(platform::DeviceProfile::iPhone6());
    platform::SettingsStore::standard()->setInteger(1, "keyboard_switch");
    panel_ = std::make_shared<KL26KeyBoardView>(platform::Rect{0, 0, 375, 325});
    panel_->setDelegate(&host_);
    panel_->initToChinese();
  }
  ~KL26KeyBoardViewSearchTest() override {
    KL26KeyBoardView::searchQueue()->waitUntilIdle();
    loop().runPending();
    panel_.reset();
  }

  void type(const std::string& letters) {
    for (char c : letters) {
      const std::string upper(1, static_cast<char>(c - 'a' + 'A'));
      const auto& keys = panel_->inputArray();
      const auto at = std::find(keys.begin(), keys.end(), upper) - keys.begin();
      panel_->buttonClicked(*panel_->key(KL26KeyBoardView::kFirstKeyTag + static_cast<int>(at)));
    }
    // Only the answer for the whole composition is shown.
    ASSERT_TRUE(loop().runUntil(
        [&] {
          const auto& list = panel_->candidateView()->wordArray();
          return panel_->pinyinLabel()->text().size() >= letters.size() && list && !list->empty();
        },
        kWait));
  }

  std::string first() const {
    return candidateText(panel_->candidateView()->wordArray()->front()).value_or("");
  }

  test::SearchHome search_;
  test::PanelHost host_;
  std::shared_ptr<KL26KeyBoardView> panel_;
};

TEST_F(KL26KeyBoardViewSearchTest, NihaoIsFoundChosenCommittedAndLearned) {
  type("nihao");
  EXPECT_EQ(panel_->pinyinLabel()->text(), "ni'hao");
  EXPECT_EQ(first(), "你好");
  panel_->candidateView()->selectIndex(0);
  EXPECT_EQ(host_.field.insertions(), std::vector<std::string>{"你好"});
  const auto words = KLUserDictOperate::getWordArrayByPingyin("ni'hao", 0);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->hanzi(), "你好");
  EXPECT_EQ(panel_->pinyin(), "");
}

TEST_F(KL26KeyBoardViewSearchTest, PartialChoiceThenTheRest) {
  type("zhongguowomen");
  EXPECT_EQ(panel_->pinyinLabel()->text(), "zhong'guo'wo'men");
  // Choose 中国 alone, then what follows.
  const auto& list = *panel_->candidateView()->wordArray();
  int index = -1;
  for (const auto& item : list) {
    if (candidateText(item) == "中国") index = candidateWord(item)->position();
  }
  ASSERT_GT(index, 0);
  panel_->selectWordClicked(KLCandidateItem(std::string("中国")), index,
                            KLCandidateListType::kWords);
  EXPECT_TRUE(host_.field.insertions().empty());
  EXPECT_EQ(panel_->pinyin(), "zhongguowomen");
  const auto& rest = panel_->candidateView()->wordArray();
  ASSERT_TRUE(rest && !rest->empty());
  EXPECT_EQ(candidateText(rest->front()), "中国我们");
  EXPECT_GE(rest->size(), 2u);
  // The first candidate is the whole sentence: the choice completes it.
  panel_->candidateView()->selectIndex(0);
  EXPECT_EQ(host_.field.insertions(), std::vector<std::string>{"中国我们"});
  EXPECT_EQ(KLUserDictOperate::getWordArrayByPingyin("zhong'guo'wo'men", 0).size(), 1u);
}

// Ten syllables: the engine decodes nine, the last of them a word cut short (你 of 你好). The
// first candidate stops before it and the word before it, whose letters stay composed with the
// tenth syllable.
TEST_F(KL26KeyBoardViewSearchTest, LettersPastTheSyllableLimitStayComposed) {
  type("nihaonihaonihaonihaonihao");
  EXPECT_EQ(panel_->pinyinLabel()->text(), "ni'hao'ni'hao'ni'hao'ni'hao'ni'hao");
  EXPECT_EQ(first(), "你好你好你好");
  panel_->candidateView()->selectIndex(0);
  ASSERT_EQ(host_.field.insertions().size(), 1u);
  EXPECT_EQ(host_.field.insertions()[0], "你好你好你好");
  EXPECT_EQ(KLUserDictOperate::getWordArrayByPingyin("ni'hao'ni'hao'ni'hao", 0).size(), 1u);
  EXPECT_EQ(panel_->pinyin(), "nihaonihao");
  ASSERT_TRUE(
      loop().runUntil([&] { return panel_->pinyinLabel()->text() == "ni'hao'ni'hao"; }, kWait));
  EXPECT_EQ(first(), "你好你好");
}

// Past the engine's nine syllables the letters come back as one segment; the pinyin shown
// splits them into syllables all the same.
TEST_F(KL26KeyBoardViewSearchTest, LettersPastTheSyllableLimitAreShownSplit) {
  type("nihaonihaonihaonihaonihaonihao");
  EXPECT_EQ(panel_->pinyinLabel()->text(), "ni'hao'ni'hao'ni'hao'ni'hao'ni'hao'ni'hao");
  EXPECT_EQ(panel_->pinyin(), "nihaonihaonihaonihaonihaonihao");
}

// Every key that commits the first candidate keeps the letters past its last whole word: space,
// point and comma as the next composition, the language key (which leaves Chinese) as typed.
TEST_F(KL26KeyBoardViewSearchTest, KeysCommittingTheFirstCandidateKeepTheUndecodedLetters) {
  struct Case {
    const char* key;
    std::vector<std::string> inserted;
    const char* composing;
  };
  const std::string words = "你好你好你好";
  for (const Case& c : std::vector<Case>{{"space", {words}, "nihaonihao"},
                                         {"point", {words, "。"}, "nihaonihao"},
                                         {"comma", {words, "，"}, "nihaonihao"},
                                         {"中", {words, "nihaonihao"}, ""}}) {
    SCOPED_TRACE(c.key);
    host_.field.clearLog();
    platform::SettingsStore::standard()->setInteger(1, "keyboard_switch");
    panel_->initToChinese();
    type("nihaonihaonihaonihaonihao");
    const std::string key = c.key;
    if (key == "space") panel_->blankBtnClicked();
    if (key == "point") panel_->pointBtnClicked();
    if (key == "comma") panel_->shiftEngBtnClicked(*panel_->commaBtn(), nullptr);
    if (key == "中") panel_->chineseEngBtnClicked(*panel_->chineseEngBtn());
    EXPECT_EQ(host_.field.insertions(), c.inserted);
    EXPECT_EQ(panel_->pinyin(), c.composing);
    if (!panel_->pinyin().empty()) {
      ASSERT_TRUE(
          loop().runUntil([&] { return panel_->pinyinLabel()->text() == "ni'hao'ni'hao"; }, kWait));
      EXPECT_EQ(first(), "你好你好");
      panel_->endComposition();
    }
  }
}

}  // namespace
}  // namespace pavona
