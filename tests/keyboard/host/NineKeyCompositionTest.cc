// The nine-key composition without a panel: digits in, steps out.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "keyboard/host/NineKeyComposition.h"
#include "tests/keyboard/host/HostFixture.h"
#include "tests/keyboard/host/ScriptedNineKeySearch.h"

namespace pavona {
namespace {

using Strings = std::vector<std::string>;
using Step = NineKeyComposition::Step;

Strings texts(const KLCandidateListRef& list) {
  Strings out;
  if (list)
    for (const auto& item : *list) out.push_back(candidateText(item).value_or("<none>"));
  return out;
}

class NineKeyCompositionTest : public HostFixture {
 protected:
  NineKeyCompositionTest() {
    // 你好 as one word and as two characters; the rest after 你 is 426.
    search_->words["64426"] = {"你好:ni'hao", "你:ni", "尼:ni", "米:mi"};
    search_->words["426"] = {"好:hao", "号:hao", "高:gao"};
    search_->syllables["64426"] = {"ni", "mi"};
    search_->syllables["426"] = {"hao", "gao"};
  }

  /// Does what the panel does with a step: commits, and resets when the composition ended.
  Step run(Step step) {
    for (const auto& text : step.commits) commits_.push_back(text);
    if (step.finished) composition_.reset();
    if (step.composing && !step.finished) composition_.shown();
    return step;
  }
  void type(const std::string& digits) {
    for (char d : digits) run(composition_.type(d - '0'));
  }
  Step choose(int index) {
    return run(composition_.choose((*composition_.chineseCandidates())[index], index));
  }

  std::shared_ptr<test::ScriptedSearch> search_ = std::make_shared<test::ScriptedSearch>();
  NineKeyComposition composition_{search_};
  Strings commits_;
};

// Digits in: the engine's list with the English words for the first candidate's digits, the
// first candidate's pinyin as the letters, and the syllables that can begin the digits
// (longest first, then the key's other letters) for the column.
TEST_F(NineKeyCompositionTest, DigitsGiveTheListAndTheColumn) {
  search_->words["9"] = {};
  struct Case {
    std::string digits;
    bool composing;
    std::optional<std::string> letters;
    Strings column;
    std::optional<std::string> first;
  };
  const Case cases[] = {
      {"64426", true, "ni'hao", {"mi", "ni", "o", "m", "n"}, "你好"},
      // Nothing found: no candidates to show, yet the key's letters are offered.
      {"9", false, std::nullopt, {"w", "x", "y", "z"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    NineKeyComposition composition(search_);
    Step step;
    for (char d : c.digits) step = composition.type(d - '0');
    EXPECT_EQ(step.composing, c.composing);
    EXPECT_FALSE(step.finished);
    EXPECT_TRUE(step.commits.empty());
    EXPECT_EQ(composition.pinyin(), c.digits);
    EXPECT_EQ(composition.searchingPinyin(), c.letters);
    EXPECT_EQ(texts(composition.currentPotentialPinyin()), c.column);
    ASSERT_TRUE(step.stripSyllables);
    EXPECT_EQ(*step.stripSyllables, composition.currentPotentialPinyin());
    const Strings list = texts(composition.chineseCandidates());
    if (c.first) {
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(list.front(), *c.first);
    }
  }
}

// 你 is held while the rest is searched; 好 then commits the phrase and learns it under all
// digits with its pinyin.
TEST_F(NineKeyCompositionTest, ChoosingAHanziThenTheRest) {
  type("64426");
  const Step held = choose(1);  // 你
  EXPECT_TRUE(held.commits.empty());
  EXPECT_FALSE(held.finished);
  EXPECT_TRUE(held.composing);
  EXPECT_TRUE(held.closesPopUps);
  EXPECT_TRUE(composition_.isSelectingCandidates());
  EXPECT_EQ(composition_.fixedHanzi(), "你");
  EXPECT_EQ(composition_.fixedPinyin(), "ni");
  EXPECT_EQ(composition_.displayPinyin(), "你'hao");
  EXPECT_EQ(search_->searches.back(), "426|(nil)");
  EXPECT_EQ(texts(composition_.chineseCandidates()).front(), "好");
  ASSERT_TRUE(held.column);
  EXPECT_EQ(texts(*held.column).front(), "gan");

  const Step done = choose(0);  // 好
  EXPECT_EQ(done.commits, Strings{"你好"});
  EXPECT_TRUE(done.finished);
  ASSERT_EQ(done.learned.size(), 1u);
  EXPECT_EQ(done.learned[0].hanzi, "你好");
  EXPECT_EQ(done.learned[0].pingyin, "64426");
  EXPECT_EQ(done.learned[0].pingyinshow, "ni'hao");
  EXPECT_EQ(done.learned[0].position, 0);
  EXPECT_FALSE(composition_.isSelectingCandidates());
  EXPECT_EQ(composition_.pinyin(), "");
}

// A syllable fixed in the column narrows the search of the digits it leaves; a hanzi whose
// pinyin then covers every digit commits at once with that pinyin.
TEST_F(NineKeyCompositionTest, FixingASyllableThenAHanziThatCoversAll) {
  search_->words["426"] = {"你好:hao"};
  type("64426");
  const Step fixed = run(composition_.selectPinyin("ni"));
  EXPECT_EQ(composition_.fixedPinyin(), "ni");
  EXPECT_EQ(search_->searches.back(), "426|ni");
  EXPECT_TRUE(fixed.composing);
  EXPECT_EQ(texts(composition_.currentPotentialPinyin()).front(), "gan");
  const Step done = choose(0);
  EXPECT_EQ(done.commits, Strings{"你好"});
  ASSERT_EQ(done.learned.size(), 1u);
  EXPECT_EQ(done.learned[0].pingyinshow, "ni'hao");

  // Syllables that cover every digit: the column goes back to the symbols.
  type("64426");
  run(composition_.selectPinyin("ni"));
  const Step covered = run(composition_.selectPinyin("hao"));
  EXPECT_EQ(composition_.fixedPinyin(), "ni'hao");
  ASSERT_TRUE(covered.column);
  EXPECT_FALSE(*covered.column);
  EXPECT_FALSE(composition_.currentPotentialPinyin());
}

// The delete key takes back the held hanzi, then a fixed syllable, then digits, and only then
// reaches the host's text.
TEST_F(NineKeyCompositionTest, DeleteThroughAChosenHanziAndAFixedSyllable) {
  type("64426");
  choose(1);  // 你
  run(composition_.selectPinyin("hao"));
  struct Case {
    std::string digits;
    std::optional<std::string> fixedHanzi, fixedPinyin;
    bool finished, deleteBackward;
  };
  const Case ladder[] = {
      {"64426", std::nullopt, std::nullopt, false, false},  // every choice goes at once
      {"6442", std::nullopt, std::nullopt, false, false},
      {"644", std::nullopt, std::nullopt, false, false},
      {"64", std::nullopt, std::nullopt, false, false},
      {"6", std::nullopt, std::nullopt, false, false},
      {"", std::nullopt, std::nullopt, true, false},
      {"", std::nullopt, std::nullopt, false, true},
  };
  for (const Case& c : ladder) {
    const Step step = run(composition_.backSpaced());
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(composition_.pinyin(), c.digits);
    EXPECT_EQ(composition_.fixedHanzi(), c.fixedHanzi);
    EXPECT_EQ(composition_.fixedPinyin(), c.fixedPinyin);
    EXPECT_EQ(step.finished, c.finished);
    EXPECT_EQ(step.deleteBackward, c.deleteBackward);
    EXPECT_TRUE(step.commits.empty());
  }

  // Syllables fixed in the column go one by one.
  type("64426");
  run(composition_.selectPinyin("ni"));
  run(composition_.selectPinyin("hao"));
  run(composition_.backSpaced());
  EXPECT_EQ(composition_.fixedPinyin(), "ni");
  run(composition_.backSpaced());
  EXPECT_FALSE(composition_.fixedPinyin());
  EXPECT_EQ(composition_.pinyin(), "64426");
  EXPECT_EQ(texts(composition_.chineseCandidates()).front(), "你好");
}

// The send key enters the letters of what is typed, after any hanzi chosen; with nothing
// typed, a line feed.
TEST_F(NineKeyCompositionTest, SendKey) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string sent;
    bool finished;
  };
  const Case cases[] = {
      {"nothing typed", [] {}, "\n", false},
      {"digits", [&] { type("64426"); }, "nihao", true},
      {"a hanzi chosen",
       [&] {
         type("64426");
         choose(1);
       },
       "你hao", true},
      {"a fixed syllable that nothing follows",
       [&] {
         search_->words.erase("426");
         type("64426");
         run(composition_.selectPinyin("ni"));
       },
       "nigao", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    commits_.clear();
    const Step step = run(composition_.send());
    EXPECT_EQ(commits_, Strings{c.sent});
    EXPECT_EQ(step.finished, c.finished);
    EXPECT_EQ(composition_.pinyin(), "");
  }
}

// A list key that leaves the composition, or the panel going idle.
TEST_F(NineKeyCompositionTest, LeavingDropsTheDigitsAndResetsTheSearches) {
  type("64426");
  choose(1);
  composition_.dropDigits();
  EXPECT_EQ(composition_.pinyin(), "");
  EXPECT_FALSE(composition_.chineseCandidates());
  EXPECT_FALSE(composition_.searchingPinyin());
  EXPECT_EQ(composition_.fixedHanzi(), "你");  // kept until the next digit or reset

  const int resets = search_->resets;
  composition_.reset();
  EXPECT_EQ(search_->resets, resets + 1);
  EXPECT_FALSE(composition_.fixedHanzi());
  EXPECT_FALSE(composition_.fixedPinyin());
  EXPECT_FALSE(composition_.displayPinyin());
  EXPECT_FALSE(composition_.currentPotentialPinyin());
  EXPECT_EQ(composition_.reFixHanziPingyinStr(), "");
  EXPECT_TRUE(run(composition_.send()).commits == Strings{"\n"});
}

// Committing what is held (a symbol tapped in the column mid-composition): the first candidate
// is chosen until the phrase is done, or the held hanzi go in alone when nothing follows.
TEST_F(NineKeyCompositionTest, CommitPending) {
  type("64426");
  Step step = run(composition_.commitPending(true));
  EXPECT_EQ(step.commits, Strings{"你好"});
  EXPECT_TRUE(step.finished);

  type("64426");
  choose(1);
  step = run(composition_.commitPending(true));
  EXPECT_EQ(step.commits, Strings{"你好"});

  search_->words.erase("426");
  type("64426");
  choose(1);
  ASSERT_TRUE(composition_.chineseCandidates()->empty());
  step = run(composition_.commitPending(false));
  EXPECT_EQ(step.commits, Strings{"你"});
  EXPECT_TRUE(step.finished);
  EXPECT_FALSE(composition_.isSelectingCandidates());

  // Nothing held, nothing shown: nothing goes in.
  EXPECT_TRUE(run(composition_.commitPending(false)).commits.empty());
}

// Candidates that are not hanzi of the digits: an English word goes in at once after what is
// held, a time candidate asks for its pop-up and changes nothing.
TEST_F(NineKeyCompositionTest, EnglishWordsAndPopUpCandidates) {
  type("64426");
  choose(1);  // 你
  auto english = KLNineKeyWord::wordWithPinyin("hao");
  english->setHanzi("hat");
  english->setDatatype(KLWordDataType::kEnglish);
  Step step = run(composition_.choose(KLCandidateItem(english), 3));
  EXPECT_EQ(step.commits, Strings{"你hat"});
  EXPECT_TRUE(step.finished);
  EXPECT_TRUE(step.learned.empty());

  type("64426");
  auto time = KLNineKeyWord::wordWithPinyin(std::nullopt);
  time->setHanzi("时间");
  time->setDatatype(KLWordDataType::kTime);
  step = run(composition_.choose(KLCandidateItem(time), 1));
  EXPECT_EQ(step.popUp, time);
  EXPECT_TRUE(step.commits.empty());
  EXPECT_FALSE(step.finished);
  EXPECT_EQ(composition_.pinyin(), "64426");

  // A word without hanzi ends the composition with nothing entered.
  step = run(composition_.choose(KLCandidateItem(KLNineKeyWord::wordWithPinyin("x")), 0));
  EXPECT_TRUE(step.finished);
  EXPECT_TRUE(step.commits.empty());
}

}  // namespace
}  // namespace pavona
