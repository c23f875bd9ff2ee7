/*
 * Checks KLSentenceCut both on hand-built input and on the live search. beforeTheLimit gets
 * sentences, word starts and pinyin from a table. ofCurrentSearch runs after searches on the
 * shared KLDataOperate inside a SearchHome. The table expects a cut only when the words line up
 * with the text and the pinyin and at least two trailing words can go. Every other row expects
 * std::nullopt.
 */
#include <gtest/gtest.h>

#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLSentenceCut.h"
#include "tests/keyboard/data/SearchFixtures.h"

namespace pavona {

// Lets gtest print a Cut as hanzi / pinyin / length when an EXPECT_EQ on an optional Cut fails.
void PrintTo(const KLSentenceCut::Cut& cut, std::ostream* os) {
  *os << cut.hanzi << " / " << cut.pinyin << " / " << cut.length;
}

namespace {

using test::SearchHome;
using test::texts;
using Cut = KLSentenceCut::Cut;
using WordStart = KLSentenceCut::WordStart;

TEST(KLSentenceCutTest, KeepsTheWordsBeforeTheLastTwo) {
  // 我们去北京天 of women qu beijing tian'anmen: 天 is cut short, and 北京 was picked to go
  // with it.
  const std::u16string sentence = u"我们去北京天";
  // Each WordStart pairs an index into the UTF-16 sentence with a letter offset into the pinyin:
  // {3, 7} puts 北 at index 3, after the 7 letters of "womenqu", and {5, 14} puts 天 after the 14
  // letters of "womenqubeijing".
  const std::vector<WordStart> words = {{0, 0}, {2, 5}, {3, 7}, {5, 14}, {6, 17}};
  const std::string pinyin = "womenqubeijingtian";
  struct Case {
    const char* name;
    std::u16string sentence;
    std::vector<WordStart> words;
    std::string pinyin;
    std::optional<Cut> cut;
    // fixed is compared against word starts: with 4, 北京 starting at index 3 reaches into it, so
    // only 天 is dropped and the cut keeps 14 letters; with 6 every word before the last is fixed
    // and nothing can be cut.
    int32_t fixed = 0;
  } cases[] = {
      {"four words", sentence, words, pinyin, Cut{"我们去", "womenqu", 7}},
      {"a fixed word is not dropped", sentence, words, pinyin,
       Cut{"我们去北京", "womenqubeijing", 14}, 4},
      {"nor the words before the last when they are all fixed", sentence, words, pinyin,
       std::nullopt, 6},
      {"the first word stays",
       u"北京天",
       {{0, 0}, {2, 7}, {3, 10}},
       "beijingtian",
       Cut{"北京", "beijing", 7}},
      {"apostrophes before the last word are not kept",
       u"你好人",
       {{0, 0}, {2, 7}, {3, 10}},
       "ni'hao'ren",
       Cut{"你好", "ni'hao", 7}},
      {"one word cannot be cut", u"你好", {{0, 0}, {2, 5}}, "nihao", std::nullopt},
      {"no words", u"", {}, "", std::nullopt},
      {"the text is not the words'", u"你好", {{0, 0}, {2, 5}, {3, 8}}, "nihaoren", std::nullopt},
      {"starts that do not climb", u"你好人", {{0, 0}, {2, 5}, {2, 8}}, "nihaoren", std::nullopt},
      {"an end past the pinyin", u"你好人", {{0, 0}, {2, 5}, {3, 9}}, "nihaoren", std::nullopt},
      {"a start that is not the beginning",
       u"你好人",
       {{1, 2}, {2, 5}, {3, 8}},
       "nihaoren",
       std::nullopt},
      {"a lone surrogate", u"\xd800好人", {{0, 0}, {2, 5}, {3, 8}}, "nihaoren", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE tags each row's failure with its name, so one failing row does not hide which
    // case it was.
    EXPECT_EQ(KLSentenceCut::beforeTheLimit(c.sentence, c.words, c.pinyin, c.fixed), c.cut);
  }
}

// Twelve syllables of the fixture's words; the engine decodes nine of them.
const std::string kTwelve = "nihaozhongguowomenxiannihaowomen";

// kTwelve has 32 letters; the asserts pin the engine to decoding the first 27,
// "nihaozhongguowomenxiannihao", as 你好中国我们先你好.
TEST(KLSentenceCutTest, CutsOnlyWhenTheLettersGoOnPastWhatTheEngineDecoded) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  op.search(kTwelve);
  ASSERT_EQ(op.getImePingyin(), "nihaozhongguowomenxiannihao");
  ASSERT_EQ(op.getWordById(0), "你好中国我们先你好");
  // With all 32 letters typed, the composition runs past the decoding, so the last two words 先 and
  // 你好 are dropped: 你好中国我们 keeps 5+8+5 = 18 letters.
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(kTwelve.size()),
            (Cut{"你好中国我们", "nihaozhongguowomen", 18}));
  // The composition ends where the decoding does: nothing is cut.
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(27), std::nullopt);

  op.search("nihaowomen");
  // "nihaowomen" is 10 letters and the composition is also 10, so the letters do not go past the
  // decoding and no cut is made.
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(10), std::nullopt);
  // Letters the engine refuses: its one word stays whole.
  op.search("nihaoi");
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(6), std::nullopt);
  op.resetSearch();
  // After resetSearch there is no decoded sentence at all, which also gives no cut.
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(6), std::nullopt);
}

}  // namespace
}  // namespace pavona
