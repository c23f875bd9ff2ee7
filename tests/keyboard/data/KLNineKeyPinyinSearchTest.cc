#include <gtest/gtest.h>

#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "tests/keyboard/data/NineKeyFixtures.h"

namespace pavona {
namespace {

using Strings = std::vector<std::string>;

Strings readings(const KLPinyinList& list) {
  Strings out;
  for (const auto& r : list) out.push_back(r->pinyin());
  return out;
}

std::vector<std::int64_t> frequencies(const KLPinyinList& list) {
  std::vector<std::int64_t> out;
  for (const auto& r : list) out.push_back(r->frequencyValue());
  return out;
}

class KLNineKeyPinyinSearchTest : public ::testing::Test {
 protected:
  std::string databasePath() const { return (tables_.home() / "number_frequency.db").string(); }
  void writeDatabase(const std::vector<test::FrequencyRow>& rows) {
    test::writeFrequencyDB(databasePath(), rows);
  }

  test::SyllableTableFixture tables_;
};

TEST_F(KLNineKeyPinyinSearchTest, SingleDigitGivesItsLettersUncached) {
  KLNineKeyPinyinSearch search(databasePath());
  const auto letters = search.searchPinyin("2");
  EXPECT_EQ(readings(letters), (Strings{"a", "b", "c"}));
  for (const auto& r : letters) {
    EXPECT_FALSE(r->frequency().has_value());
    EXPECT_EQ(r->possibility(), 0.0f);
  }
  std::string prefix;
  EXPECT_FALSE(search.mostLikelyPinyins("23", prefix).has_value());  // cache still empty
}

TEST_F(KLNineKeyPinyinSearchTest, MergesRanksAndNormalises) {
  writeDatabase({
      {"9426", {{"xian", 30}, {"xi'an", 12}}},                // same letters, same sign: one record
      {"6426", {{"nian", 30}, {"nian", -12}, {"nia'n", 5}}},  // signs differ: kept apart
      {"5464", {{"jing", 30}, {"ling", -10}, {"ling", 10}}},
      {"94", {{"xi", 30}, {"w'g", 10}, {"yi", 10}}},  // two keys: multi-syllable dropped
  });
  KLNineKeyPinyinSearch search(databasePath());

  const auto xian = search.searchPinyinNumberWithDBSort("94'26");
  EXPECT_EQ(readings(xian), (Strings{"xian"}));
  EXPECT_EQ(frequencies(xian), (std::vector<std::int64_t>{42}));
  EXPECT_FLOAT_EQ(xian[0]->possibility(), 1.0f);

  const auto nian = search.searchPinyinNumberWithDBSort("6426");
  // Only the latest record of the same letters is joined: nia'n meets -12 and stays apart.
  EXPECT_EQ(readings(nian), (Strings{"nian", "nia'n", "nian"}));
  EXPECT_EQ(frequencies(nian), (std::vector<std::int64_t>{30, 5, -12}));

  const auto jing = search.searchPinyinNumberWithDBSort("5464");
  EXPECT_EQ(readings(jing), (Strings{"jing", "ling", "ling"}));
  EXPECT_EQ(frequencies(jing), (std::vector<std::int64_t>{30, 10, -10}));
  EXPECT_FLOAT_EQ(jing[0]->possibility(), 0.6f);
  EXPECT_FLOAT_EQ(jing[1]->possibility(), 0.2f);
  EXPECT_FLOAT_EQ(jing[2]->possibility(), 0.2f);

  const auto xi = search.searchPinyinNumberWithDBSort("94");
  EXPECT_EQ(readings(xi), (Strings{"xi", "yi"}));
  EXPECT_FLOAT_EQ(xi[0]->possibility(), 0.6f);  // shares of the list before the drop
  EXPECT_FLOAT_EQ(xi[1]->possibility(), 0.2f);

  // Cached: the same records again, in a list of the caller's own.
  auto again = search.searchPinyin("5464");
  EXPECT_EQ(again[0], jing[0]);
  again.clear();
  EXPECT_EQ(search.searchPinyin("5464").size(), 3u);
}

TEST_F(KLNineKeyPinyinSearchTest, TreeStepScoresSyllablesAgainstTheDatabase) {
  writeDatabase({
      {"9426", {{"xian", 30}, {"zhan", 10}}},
      {"64", {{"ni", 30}, {"mi", 10}}},
  });
  KLNineKeyPinyinSearch search(databasePath());
  const auto best = search.searchPinyin("942664");
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0]->pinyin(), "xian'ni");
  EXPECT_EQ(best[0]->frequencyValue(), 60);
  EXPECT_FLOAT_EQ(best[0]->possibility(), 0.75f);
  ASSERT_TRUE(search.currentSearchNode());
  EXPECT_EQ(search.currentSearchNode()->remainNumberString(), "942664");
  EXPECT_EQ(search.fixedNode(), search.currentSearchNode());

  search.resetSearch();
  EXPECT_FALSE(search.currentSearchNode());
  EXPECT_FALSE(search.fixedNode());
}

TEST_F(KLNineKeyPinyinSearchTest, FallbackOrderWithoutDatabase) {
  KLNineKeyPinyinSearch search(databasePath());  // no file at all
  struct Case {
    const char* digits;
    const char* reading;
  };
  const Case cases[] = {
      {"9426", "xian"},     // the tree's first complete segmentation
      {"94264", "xian'g"},  // nothing to score with: still the first segmentation
      {"8888", "t't't't"},  // no complete segmentation: a letter per digit
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(readings(search.searchPinyin(c.digits)), Strings{c.reading});
  }
}

TEST_F(KLNineKeyPinyinSearchTest, LongStringsUsePrefixOrTheirOwnLetters) {
  writeDatabase({{"9426", {{"xian", 30}}}});
  KLNineKeyPinyinSearch search(databasePath());
  ASSERT_EQ(readings(search.searchPinyin("9426")), Strings{"xian"});  // now cached

  // Twenty digits get no tree: the cached prefix joins the search of the rest.
  const auto joined = search.searchPinyin("9426" + std::string(8, '6') + std::string(8, '4'));
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0]->frequencyValue(), 30);
  EXPECT_EQ(joined[0]->possibility(), 0.0f);
  EXPECT_EQ(joined[0]->pinyin().substr(0, 5), "xian'");
  EXPECT_EQ(search.currentSearchNode()->remainNumberString(),
            std::string(8, '6') + std::string(8, '4'));

  // The tree left by that search spells other digits: it must not answer here.
  const std::string twenty(20, '8');
  std::string letters = "t";
  for (int i = 1; i < 20; ++i) letters += "'t";
  EXPECT_EQ(readings(search.searchPinyin(twenty)), Strings{letters});
  search.resetSearch();
  EXPECT_EQ(readings(search.searchPinyin(twenty)), Strings{letters});
}

TEST_F(KLNineKeyPinyinSearchTest, FirstAvailablePinyins) {
  KLNineKeyPinyinSearch search(databasePath());
  EXPECT_TRUE(search.firstAvailablePinyins("").empty());
  EXPECT_EQ(search.firstAvailablePinyins("2"), (Strings{"a"}));  // one key press: one-key syllables
  EXPECT_TRUE(search.firstAvailablePinyins("9").empty());
  EXPECT_EQ(search.firstAvailablePinyins("9426"),
            (Strings{"xian", "zhan", "xia", "xi", "yi", "zi"}));
  EXPECT_EQ(search.firstAvailablePinyins("26"), (Strings{"an"}));  // never the one-key "a"
}

}  // namespace
}  // namespace pavona
