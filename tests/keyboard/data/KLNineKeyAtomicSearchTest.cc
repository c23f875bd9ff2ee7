/*
 * Exercises the nine-key search from its static full-pinyin rule through digit lookups,
 * multi-string lookups and the pool that hands searches out. Each test that searches first creates
 * a SearchHome, optionally without a dictionary, and only then asks the shared default pool for
 * its main search, so the search reads the files the fixture laid out. The helpers words() and
 * texts() turn a returned candidate list into its word objects or into every candidate's text, and
 * most checks go through them. The last two tests look at the pool itself: the main search is made
 * and loaded once, and lent searches are flagged while out and listed once.
 */
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "keyboard/data/KLNineKeyAtomicSearch.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/Separator.h"
#include "platform/LogCapture.h"
#include "platform/Utf.h"
#include "tests/keyboard/data/SearchFixtures.h"
#include "tools/dictbuild/DictBuilder.h"

namespace pavona {
namespace {

using test::SearchHome;
using test::texts;
using test::words;

// One row of the rule table: the candidate's index, the letters it offers, the reference readings
// it is judged against, and whether it counts as full.
struct FullPinyinCase {
  int32_t index;
  std::string pinyin;
  std::vector<std::string> references;
  bool full;
};

// Index 0 is full whatever its letters; for other indexes the letters and syllable count are
// weighed against the references.
TEST(KLNineKeyAtomicSearchTest, FullPinyinRule) {
  const std::vector<FullPinyinCase> cases = {
      {0, "n", {"64"}, true},                  // the whole-input candidate always is
      {1, "ni", {"64"}, true},                 // 2 letters for 2 digits, 1 segment each
      {1, "n", {"64"}, false},                 // fewer letters than digits
      {1, "ni'hao'gao", {"ni'hao426"}, true},  // after a fixed pinyin
      {1, "ni'hao'ga", {"ni'hao426"}, false},
      {1, "nihao", {"ni'hao"}, false},  // as long, but fewer syllables
      {1, "ni'hao", {"ni'hao"}, true},
      {3, "nihao", {"wo", "ni'hao"}, true},  // several references: letters decide
      {3, "ni", {"wo", "ni'hao"}, false},
  };
  // The trace names the last reference as well, because the same letters appear in several rows
  // with different references.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pinyin + " against " + c.references.back());
    EXPECT_EQ(KLNineKeyAtomicSearch::isFullPinyin(c.index, c.pinyin, c.references), c.full);
  }
}

// Digit strings map to listings of the syllables they can spell, with distinct answers for absent,
// empty and unusable input.
TEST(KLNineKeyAtomicSearchTest, CurrentPinyinListings) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  // No digits at all gives no listing, while an empty digit string gives an empty listing; the two
  // must stay distinct.
  EXPECT_EQ(search->getCurrentPinyin(std::nullopt), std::nullopt);
  EXPECT_EQ(search->getCurrentPinyin(std::string()), std::vector<std::string>{});
  EXPECT_EQ(search->getCurrentPinyin(std::string("4")), (std::vector<std::string>{"g", "h"}));
  auto listing = search->getCurrentPinyin(std::string("7426"));
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->size(), 12u);
  EXPECT_EQ(listing->front(), "pi");
  EXPECT_EQ(listing->back(), "shao");
  EXPECT_TRUE(
      std::none_of(listing->begin(), listing->end(), [](const auto& s) { return s.empty(); }));
  // A valid digit followed by non-ASCII bytes yields an empty listing rather than nullopt or a
  // partial one.
  EXPECT_EQ(search->getCurrentPinyin(std::string("4\xC3\xA9")), std::vector<std::string>{});
}

// Every word from a digit-only search carries the letters it matched, numbered in list order and
// typed as kTyped.
TEST(KLNineKeyAtomicSearchTest, DigitSearchGivesWordsWithTheirOwnPinyin) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  auto list = search->searchNineKey(std::string("64426"), std::nullopt);
  auto found = words(list);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0]->hanzi(), "你好");
  EXPECT_EQ(found[0]->pinyin(), "ni'hao");
  EXPECT_TRUE(found[0]->fullPinyin());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    // Positions count the words from zero in the order the list returns them.
    EXPECT_EQ(found[i]->position(), static_cast<int32_t>(i));
    ASSERT_TRUE(found[i]->pinyin());
    EXPECT_FALSE(found[i]->pinyin()->empty());
    EXPECT_EQ(found[i]->numberChar(), std::nullopt);
    EXPECT_FALSE(found[i]->english());
    EXPECT_EQ(found[i]->datatype(), KLWordDataType::kTyped);
    // A word is full exactly when its letters cover all five digits.
    EXPECT_EQ(found[i]->fullPinyin(),
              i == 0 || Separator::lengthWithOutComma(*found[i]->pinyin()) >= 5);
  }
  // Text candidates also include a single character that spells only the first syllable.
  const auto all = texts(list);
  EXPECT_NE(std::find(all.begin(), all.end(), "你"), all.end());
}

// With "ni" already fixed, the digits 426 extend it, and every word keeps that fixed start.
TEST(KLNineKeyAtomicSearchTest, DigitSearchAfterAFixedPinyin) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  auto found = words(search->searchNineKey(std::string("426"), std::string("ni")));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0]->hanzi(), "你好");
  // rfind with a start of 0 only matches at the front, so this is a prefix test.
  for (const auto& word : found) EXPECT_EQ(word->pinyin()->rfind("ni", 0), 0u) << *word->pinyin();
}

TEST(KLNineKeyAtomicSearchTest, ALongInputOffersItsWordsBeforeTheCutFirst) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  struct Case {
    const char* fixed;
    const char* digits;
    const char* hanzi;
    const char* pinyin;
  } cases[] = {
      // Forty letters and apostrophes at most: the engine's string ends in wo'm, a word cut
      // short, and the first candidate stops before it; the word before it is the first after
      // the fixed pinyin and stays, so that choosing the candidate takes digits.
      {"ni'hao'zhong'guo'wo'men'xian", "6442696636", "你好中国我们先你好",
       "ni'hao'zhong'guo'wo'men'xian'ni'hao"},
      // All decoded: nothing is cut.
      {"ni'hao'zhong'guo'wo'men", "96636", "你好中国我们我们", "ni'hao'zhong'guo'wo'men'wo'men"},
      {"ni'hao'zhong'guo'wo'men'xian'ni'hao", "9", "你好中国我们先你好我",
       "ni'hao'zhong'guo'wo'men'xian'ni'hao'w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixed) + " " + c.digits);
    // The digits are decoded after the fixed pinyin, and the first candidate must spell both parts
    // in full.
    auto found = words(search->searchNineKey(std::string(c.digits), std::string(c.fixed)));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0]->hanzi(), c.hanzi);
    EXPECT_EQ(found[0]->pinyin(), c.pinyin);
    EXPECT_TRUE(found[0]->fullPinyin());
  }
}

// Absent digits, digits with non-ASCII bytes, and a fixed pinyin with non-ASCII bytes each give an
// empty list.
TEST(KLNineKeyAtomicSearchTest, NothingFoundIsAnEmptyList) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  for (auto digits : {std::optional<std::string>(), std::optional<std::string>("9\xC3\xA9")}) {
    auto list = search->searchNineKey(digits, std::nullopt);
    // The list is never null, so callers can test it with empty() directly.
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
  }
  auto list = search->searchNineKey(std::string("64"), std::string("h\xC3\xA9"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
}

// SearchHome(false) starts with no dictionary installed; the same search object must pick it up
// once it is installed, with no new search requested.
TEST(KLNineKeyAtomicSearchTest, WithoutADictionaryTheSearchIsEmptyUntilItArrives) {
  SearchHome home(false);
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  EXPECT_TRUE(search->searchNineKey(std::string("64426"), std::nullopt)->empty());
  home.installDictionary();
  auto list = search->searchNineKey(std::string("64426"), std::nullopt);
  ASSERT_FALSE(list->empty());
  EXPECT_EQ(texts(list)[0], "你好");
}

TEST(KLNineKeyAtomicSearchTest, MultiplePinyinSearchTakesAtMostTwentyCutStrings) {
  SearchHome home;
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  // Empty strings and weights give an empty but usable list.
  EXPECT_TRUE(search->searchMultipleObjectPinyin({}, {})->empty());

  // Twenty strings for ni'hao, then five for wo'men that the engine must never see;
  // fewer weights than strings.
  std::vector<std::string> pinyins(20, "ni'hao");
  pinyins.insert(pinyins.end(), 5, "wo'men");
  // Twenty-five strings meet only two weights, so most strings have no weight of their own.
  auto list = search->searchMultipleObjectPinyin(pinyins, {1, -1});
  const auto found = texts(list);
  EXPECT_NE(std::find(found.begin(), found.end(), "你好"), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), "我们"), found.end());
  // Whatever the input, no more than kMaxMultipleResults texts come back.
  EXPECT_LE(found.size(), KLNineKeyAtomicSearch::kMaxMultipleResults);

  // One string longer than a slot is cut, not overrun; a non-ASCII one is left out.
  auto one = search->searchMultipleObjectPinyin({"wo'men" + std::string(60, 'a')}, {});
  ASSERT_NE(one, nullptr);
  // The non-ASCII string is skipped while its neighbour is still searched, with one weight given
  // for two strings.
  auto mixed = search->searchMultipleObjectPinyin({"w\xC3\xB6", "wo'men"}, {1});
  const auto mixedTexts = texts(mixed);
  EXPECT_NE(std::find(mixedTexts.begin(), mixedTexts.end(), "我们"), mixedTexts.end());
}

// Three hundred matches for one reading make the cap, not the dictionary, decide how many words
// come back.
TEST(KLNineKeyAtomicSearchTest, MultiplePinyinSearchHandsOutAtMostTwoHundredWords) {
  SearchHome home(false);
  // A dictionary with 300 characters read ji.
  {
    std::ofstream lexicon(home.bundle() / "many.tsv");
    // Each code point from U+4E00 on is written as a one-character UTF-8 entry read ji, weighted
    // 1000 plus its offset, so U+4E05 gets 1005.
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
      lexicon << platform::Utf::toUtf8(std::u16string(1, static_cast<char16_t>(c))) << "\tji\t"
              << 1000 + (c - 0x4E00) << "\n";
    }
  }
  tools::DictBuilder builder;
  std::string error;
  // Every builder step reports failure through error, which the assertion prints.
  ASSERT_TRUE(builder.load_spellings(PAVONA_SPELLINGS, &error)) << error;
  ASSERT_TRUE(builder.load_lexicon((home.bundle() / "many.tsv").string(), &error)) << error;
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(builder.build(&bytes, &error)) << error;
  // The dictionary is written before the main search is first asked for, so that search loads this
  // file.
  ASSERT_TRUE(tools::write_file(home.installedDictionary().string(), bytes, &error)) << error;

  auto list =
      KLNineKeySearchPool::defaultPool()->mainSearch()->searchMultipleObjectPinyin({"ji"}, {});
  // With 300 candidates available, exactly the cap is returned, not fewer.
  EXPECT_EQ(list->size(), KLNineKeyAtomicSearch::kMaxMultipleResults);
}

// The log capture starts before the fixture and the pool, so the load message cannot be missed.
TEST(KLNineKeyAtomicSearchTest, MainSearchIsMadeOnceAndLoadsTheFrequencies) {
  platform::LogCapture log;
  SearchHome home;
  auto pool = KLNineKeySearchPool::defaultPool();
  EXPECT_EQ(pool, KLNineKeySearchPool::defaultPool());
  auto search = pool->mainSearch();
  EXPECT_EQ(search, pool->mainSearch());
  EXPECT_TRUE(log.contains("digit load data"));
  auto lines = log.lines();
  // Exactly one load line across two mainSearch calls shows that the second call reuses the loaded
  // search.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("digit load data") != std::string::npos;
                          }),
            1);
}

// A lent search is flagged as searching until it is returned, and the pool reuses an idle search
// instead of making a new one.
TEST(KLNineKeyAtomicSearchTest, PoolLendsAndTakesBack) {
  SearchHome home;
  auto pool = KLNineKeySearchPool::defaultPool();
  auto lent = pool->getASearch();
  EXPECT_TRUE(lent->searching());
  // totalNumber counts the searches the pool holds, lent or idle.
  EXPECT_EQ(pool->totalNumber(), 1u);
  pool->returnSearch(lent);
  EXPECT_FALSE(lent->searching());
  EXPECT_EQ(pool->totalNumber(), 1u);
  EXPECT_EQ(pool->getASearch(), lent);  // the idle one is lent again
  pool->returnSearch(lent);
  pool->returnSearch(lent);  // twice: still listed once
  EXPECT_EQ(pool->totalNumber(), 1u);
}

}  // namespace
}  // namespace pavona
