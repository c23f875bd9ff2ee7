#include <gtest/gtest.h>

#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLSentenceCut.h"
#include "tests/keyboard/data/SearchFixtures.h"

namespace pavona {

void PrintTo(const KLSentenceCut::Cut& cut, std::ostream* os) {
  *os << cut.hanzi << " / " << cut.pinyin << " / " << cut.length;
}

namespace {

using test::SearchHome;
using test::texts;
using Cut = KLSentenceCut::Cut;
using WordStart = KLSentenceCut::WordStart;

TEST(KLSentenceCutTest, KeepsTheWordsBeforeTheLast) {
  struct Case {
    const char* name;
    std::u16string sentence;
    std::vector<WordStart> words;
    std::string pinyin;
    std::optional<Cut> cut;
  } cases[] = {
      {"three words",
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
    EXPECT_EQ(KLSentenceCut::beforeLastWord(c.sentence, c.words, c.pinyin), c.cut);
  }
}

// Twelve syllables of the fixture's words; the engine decodes nine of them.
const std::string kTwelve = "nihaozhongguowomenxiannihaowomen";

TEST(KLSentenceCutTest, CutsOnlyWhenTheLettersGoOnPastWhatTheEngineDecoded) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  op.search(kTwelve);
  ASSERT_EQ(op.getImePingyin(), "nihaozhongguowomenxiannihao");
  ASSERT_EQ(op.getWordById(0), "你好中国我们先你好");
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(kTwelve.size()),
            (Cut{"你好中国我们先", "nihaozhongguowomenxian", 22}));
  // The composition ends where the decoding does: nothing is cut.
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(27), std::nullopt);

  op.search("nihaowomen");
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(10), std::nullopt);
  // Letters the engine refuses: its one word stays whole.
  op.search("nihaoi");
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(6), std::nullopt);
  op.resetSearch();
  EXPECT_EQ(KLSentenceCut::ofCurrentSearch(6), std::nullopt);
}

}  // namespace
}  // namespace pavona
