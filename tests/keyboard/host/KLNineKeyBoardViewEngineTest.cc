// The nine-key panel on the real engine, over a small dictionary our dictionary builder makes
// from a lexicon beside this test.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "keyboard/data/KLUserDictOperate.h"
#include "tests/keyboard/data/SearchFixtures.h"
#include "tests/keyboard/host/NineKeyFixture.h"

namespace pavona {
namespace {

using Strings = std::vector<std::string>;

class KLNineKeyBoardViewEngineTest : public test::NineKeyFixture {
 protected:
  std::shared_ptr<KLNineKeyBoardView> makeEnginePanel() {
    auto panel = std::make_shared<KLNineKeyBoardView>(platform::Rect{});
    panel->setDelegate(&controller_);
    panel->setLandscape(false);
    loop().advance(0);
    return panel;
  }
  KLNineKeyBoardViewEngineTest() {
    // The user word store starts from the build's seed; the pinyin column lists the syllables
    // of the build's table.
    for (const char* shipped : {"user_word.sqlite", "pinyin_number.plist"}) {
      const auto file = std::filesystem::path(PAVONA_BUNDLE_DIR) / shipped;
      if (std::filesystem::exists(file))
        std::filesystem::copy_file(file, search_home_.bundle() / shipped);
    }
  }
  test::SearchHome search_home_;
};

TEST_F(KLNineKeyBoardViewEngineTest, WholePhraseAndTwoStepChoiceOnTheEngine) {
  auto panel = makeEnginePanel();
  type(*panel, "64426");
  ASSERT_EQ(panel->status(), KLNineKeyBoardView::kComposing);
  const Strings first = texts(panel->chineseCandidates());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "你好");
  panel->selectFirstCandidate();
  EXPECT_EQ(controller_.commits, Strings{"你好"});
  EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  const auto stored = KLUserDictOperate::getWordArrayByPingyin("64426", 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->pinyin(), "ni'hao");

  // 你 alone, then the engine's answer for the rest.
  type(*panel, "64426");
  const Strings again = texts(panel->chineseCandidates());
  const auto ni = std::find(again.begin(), again.end(), "你");
  ASSERT_NE(ni, again.end());
  panel->candidateView(panel->candidateCollectioView(), static_cast<int>(ni - again.begin()));
  EXPECT_EQ(panel->fixedHanzi(), "你");
  EXPECT_EQ(texts(panel->chineseCandidates()).front(), "好");
  panel->selectFirstCandidate();
  EXPECT_EQ(controller_.commits, (Strings{"你好", "你好"}));
}

// A syllable tapped in the pinyin column at any place of the input (the first, one in the
// middle, the last; before any hanzi is chosen and after one) fixes it for the search that
// follows, and what was chosen before it is never lost: the last syllable leaves the syllables
// fixed so far to be searched alone. Steps: digits, "=X" chooses hanzi X in the bar, "/x" taps
// syllable x in the column, "0" the first candidate, "_" the space key.
TEST_F(KLNineKeyBoardViewEngineTest, ASyllableTappedInTheColumnAtAnyPlaceKeepsTheComposition) {
  struct Case {
    std::vector<std::string> steps;
    std::string committed;
  };
  const Case cases[] = {
      // The only syllable, first and last at once.
      {{"64", "/ni", "0"}, "你"},
      {{"64", "/ni", "=尼"}, "尼"},
      // First, then last.
      {{"64426", "/ni", "0"}, "你好"},
      {{"64426", "/ni", "/hao", "0"}, "你好"},
      {{"64426", "/ni", "/hao", "_"}, "你好"},
      {{"64426", "/ni", "/gao", "0"}, "你高"},
      // The last one after a choice.
      {{"64426", "=你", "/hao", "0"}, "你好"},
      {{"64426", "=你", "/hao", "_"}, "你好"},
      {{"64426", "=你", "/gao", "0"}, "你高"},
      {{"64426", "=尼", "/hao", "=号"}, "尼号"},
  };
  for (const Case& c : cases) {
    auto panel = makeEnginePanel();
    std::string trace;
    for (const auto& step : c.steps) trace += step + " ";
    SCOPED_TRACE(trace);
    controller_.commits.clear();
    for (const std::string& step : c.steps) {
      if (step == "0") {
        panel->selectFirstCandidate();
      } else if (step == "_") {
        panel->characterButtonTapped(key(*panel, KLNineKeyBoardView::kSpaceTag));
      } else if (step[0] == '=' || step[0] == '/') {
        auto& view =
            step[0] == '=' ? panel->candidateCollectioView() : panel->verticalCandidateView();
        const Strings shown = texts(view.candidates());
        const auto at = std::find(shown.begin(), shown.end(), step.substr(1));
        ASSERT_NE(at, shown.end()) << step << " is not shown";
        panel->candidateView(view, static_cast<int>(at - shown.begin()));
      } else {
        type(*panel, step);
      }
    }
    EXPECT_EQ(controller_.commits, Strings{c.committed});
    EXPECT_EQ(panel->status(), KLNineKeyBoardView::kIdle);
  }
}

}  // namespace
}  // namespace pavona
