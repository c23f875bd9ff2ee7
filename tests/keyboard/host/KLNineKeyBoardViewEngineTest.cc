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
    // The user word store starts from the build's seed.
    const auto seed = std::filesystem::path(PAVONA_BUNDLE_DIR) / "user_word.sqlite";
    if (std::filesystem::exists(seed))
      std::filesystem::copy_file(seed, search_home_.bundle() / "user_word.sqlite");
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

}  // namespace
}  // namespace pavona
