/*
 * Tests the spelling layer beneath the decoder. SpellingTable takes spelling texts, sums repeats,
 * cuts long ones and sorts them into fixed-size records. SpellingTrie, reached through its
 * singleton after a DictTrie has loaded the fixture dictionary, numbers half ids and full ids.
 * SpellingParser turns typed pinyin into those ids plus start offsets. The frozen list in
 * resources/dict/spellings.txt must match the trie's full ids in order, for both the fixture
 * dictionary and, when it is present, the shipped one.
 */
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dicttrie.h"
#include "engine/digitpinyinconv.h"
#include "engine/spellingtable.h"
#include "engine/spellingtrie.h"
#include "engine/splparser.h"
#include "tests/engine/DictTestSupport.h"

namespace pavona::engine {
namespace {

using testing::fixture_dict;

// SetUpTestSuite loads the fixture dictionary once for the suite into a static DictTrie, which
// outlives the call; the tests then read spellings only through the SpellingTrie singleton.
class SpellingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static DictTrie dict;
    ASSERT_TRUE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 500000));
  }
  const SpellingTrie& trie() { return SpellingTrie::get_cpinstance(); }
  // Scans full ids upward from kFullSplIdStart while is_full_id holds; 0 means not found, which
  // the tests assert against.
  uint16_t id_of(const char* text) {
    for (uint16_t id = kFullSplIdStart; trie().is_full_id(id); ++id) {
      if (std::strcmp(trie().get_spelling_str(id), text) == 0) return id;
    }
    return 0;
  }
  // Returns the letter's position in kHalfId2Sc, where 'c' and 'C' are distinct; the letter must
  // be in that string.
  uint16_t half_id(char letter) {
    return static_cast<uint16_t>(std::strchr(SpellingTrie::kHalfId2Sc, letter) -
                                 SpellingTrie::kHalfId2Sc);
  }
};

// Keeps non-empty lines that do not start with '#'; a missing file gives an empty list, so the
// size checks fail rather than crash.
std::vector<std::string> frozen_list() {
  std::ifstream in(testing::source_root() + "/resources/dict/spellings.txt");
  std::vector<std::string> list;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') list.push_back(line);
  }
  return list;
}

TEST(SpellingTableTest, HashesSumsSortsAndRefuses) {
  // get_odd_next returns its argument when it is already prime and otherwise the next prime: 128
  // gives 131.
  EXPECT_EQ(get_odd_next(128), 131u);
  EXPECT_EQ(get_odd_next(131), 131u);

  SpellingTable table;
  // Records hold the maximum length, a terminator and, with scores on, one score byte: 6 + 1 + 1 =
  // 8.
  ASSERT_TRUE(table.init_table(6, 10, true));
  // HM, HNG and NG are refused outright.
  EXPECT_FALSE(table.put_spelling("HM", 1));
  EXPECT_FALSE(table.put_spelling("HNG", 1));
  EXPECT_FALSE(table.put_spelling("NG", 1));
  for (const char* text : {"ZhONG", "ShI", "CUO", "ChA"}) EXPECT_TRUE(table.put_spelling(text, 10));
  EXPECT_TRUE(table.put_spelling("CUO", 70));  // the same text again: summed, stored once

  size_t item_size = 0;
  size_t num = 0;
  // Records are sorted in byte order, so CUO comes before ChA because 'U' (0x55) is below 'h'
  // (0x68).
  const char* records = table.arrange(&item_size, &num);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(num, 4u);
  EXPECT_EQ(item_size, 8u);
  const char* expected[] = {"CUO", "ChA", "ShI", "ZhONG"};
  for (size_t i = 0; i < num; ++i) EXPECT_STREQ(records + i * item_size, expected[i]);
  // The most frequent spelling gets the lowest score, the rarest 255.
  const auto score = [&](size_t i) {
    return static_cast<unsigned char>(records[i * item_size + item_size - 1]);
  };
  EXPECT_LT(score(0), score(1));
  EXPECT_EQ(score(1), 255);
  EXPECT_FALSE(table.put_spelling("BA", 1));  // frozen after arranging

  SpellingTable full;
  // A capacity of 2 takes two distinct spellings, and a third is refused.
  ASSERT_TRUE(full.init_table(3, 2, false));  // capacity: the next prime, 2
  EXPECT_TRUE(full.put_spelling("BA", 1));
  EXPECT_TRUE(full.put_spelling("BO", 1));
  EXPECT_FALSE(full.put_spelling("BI", 1));
}

// A text longer than a record is cut to fit, not refused; its cut form is the stored text.
TEST(SpellingTableTest, TooLongTextIsCutToTheRecord) {
  SpellingTable plain;
  ASSERT_TRUE(plain.init_table(3, 10, false));  // records of 4 bytes: 3 characters
  // ZhUANG is stored as ZhU, so ZhUO, which has the same first three characters, adds to that
  // record.
  EXPECT_TRUE(plain.put_spelling("ZhUANG", 2));
  EXPECT_TRUE(plain.put_spelling("ZhUO", 3));  // the same first 3 characters: summed
  EXPECT_TRUE(plain.put_spelling("BA", 1));
  EXPECT_TRUE(plain.contain("ZhU"));
  size_t item_size = 0;
  size_t num = 0;
  const char* records = plain.arrange(&item_size, &num);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(num, 2u);
  EXPECT_EQ(item_size, 4u);
  EXPECT_STREQ(records, "BA");
  EXPECT_STREQ(records + item_size, "ZhU");

  // With scores the last byte of a record holds the score: the text keeps its terminator.
  SpellingTable scored;
  ASSERT_TRUE(scored.init_table(3, 10, true));
  EXPECT_TRUE(scored.put_spelling("ZhUANG", 1));
  EXPECT_TRUE(scored.put_spelling("BA", 3));
  records = scored.arrange(&item_size, &num);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(num, 2u);
  EXPECT_EQ(item_size, 5u);
  // The text and its terminator fill the first 4 bytes, and the fifth holds the score.
  EXPECT_EQ(std::string(records + item_size, 4), std::string("ZhU\0", 4));
}

TEST_F(SpellingTest, FrozenListIsWhatTheBuilderNumbers) {
  const auto list = frozen_list();
  ASSERT_EQ(list.size(), trie().get_spelling_num());
  for (size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k], trie().get_spelling_str(static_cast<uint16_t>(kFullSplIdStart + k))) << k;
  }
}

// Each keypad syllable is turned into table form: every letter is upper-cased except the h of ch,
// sh and zh, so "zhong" becomes "ZhONG".
TEST(SpellingListTest, CoversTheKeypadSyllablesAndNothingBanned) {
  const auto list = frozen_list();
  const std::set<std::string> set(list.begin(), list.end());
  for (const auto& entry : kSyllableTable) {
    const std::string syllable = entry;
    if (syllable.size() == 1 && std::strchr("bcdf", syllable[0]) != nullptr) continue;  // initials
    std::string spelling;
    for (size_t i = 0; i < syllable.size(); ++i) {
      const bool zh = i == 1 && syllable[1] == 'h' && std::strchr("csz", syllable[0]) != nullptr;
      spelling.push_back(zh ? 'h' : static_cast<char>(syllable[i] - 'a' + 'A'));
    }
    EXPECT_TRUE(set.count(spelling)) << spelling;
  }
  for (const char* needed : {"A", "E", "O", "LV", "NV", "LUE", "NUE", "M", "N"}) {
    EXPECT_TRUE(set.count(needed)) << needed;
  }
  for (const char* banned : {"HM", "HNG", "NG"}) EXPECT_FALSE(set.count(banned)) << banned;
}

TEST_F(SpellingTest, HalfIdsTextsAndCompatibility) {
  // Half ids read as initials, id 0 reads as empty, and so does the id just past the last full
  // one.
  EXPECT_STREQ(trie().get_spelling_str(4), "Ch");
  EXPECT_STREQ(trie().get_spelling_str(2), "B");
  EXPECT_STREQ(trie().get_spelling_str(0), "");
  EXPECT_STREQ(
      trie().get_spelling_str(static_cast<uint16_t>(kFullSplIdStart + trie().get_spelling_num())),
      "");

  const uint16_t cha = id_of("ChA");
  const uint16_t ca = id_of("CA");
  ASSERT_NE(cha, 0);
  ASSERT_NE(ca, 0);
  // 'C' matches any C spelling, ChA included, while 'c' stands for Ch only, so it matches ChA but
  // not CA; full_to_half maps each back the same way.
  EXPECT_TRUE(trie().half_full_compatible(half_id('C'), cha));
  EXPECT_TRUE(trie().half_full_compatible(half_id('c'), cha));
  EXPECT_FALSE(trie().half_full_compatible(half_id('c'), ca));
  EXPECT_EQ(trie().full_to_half(cha), half_id('c'));
  EXPECT_EQ(trie().full_to_half(ca), half_id('C'));

  uint16_t start = 0;
  // half_to_full gives the first full id under the half id and how many follow in a row, A through
  // AO; a full id passed in yields 0.
  const uint16_t num = trie().half_to_full(half_id('A'), &start);
  EXPECT_EQ(start, id_of("A"));
  EXPECT_EQ(num, id_of("AO") - id_of("A") + 1);
  EXPECT_EQ(trie().half_to_full(kFullSplIdStart, &start), 0);

  EXPECT_TRUE(SpellingTrie::is_half_id_yunmu(half_id('A')));
  EXPECT_FALSE(SpellingTrie::is_half_id_yunmu(half_id('B')));
}

TEST_F(SpellingTest, ValidityOfParsedIds) {
  struct Case {
    uint16_t id;
    bool valid;
  };
  // 0, the half ids of I, U and V, and the id past the last spelling are invalid; for those the
  // updated id is not checked.
  const Case cases[] = {
      {0, false},
      {half_id('A'), true},
      {half_id('c'), true},
      {half_id('B'), true},
      {half_id('I'), false},
      {half_id('U'), false},
      {half_id('V'), false},
      {id_of("ZhONG"), true},
      {static_cast<uint16_t>(kFullSplIdStart + trie().get_spelling_num()), false}};
  for (const auto& c : cases) {
    uint16_t id = c.id;
    EXPECT_EQ(trie().if_valid_id_update(&id), c.valid) << c.id;
    if (c.valid) {
      EXPECT_EQ(id, c.id) << "valid ids stay as they are";
    }
  }
}

TEST_F(SpellingTest, FinalsTable) {
  // get_ym_str drops the initial: ZhONG gives ONG, and ER, having no initial, stays ER; get_ym_id
  // gives 0 for an unknown final.
  EXPECT_STREQ(SpellingTrie::get_ym_str("ZhONG"), "ONG");
  EXPECT_STREQ(SpellingTrie::get_ym_str("CUO"), "UO");
  EXPECT_STREQ(SpellingTrie::get_ym_str("ER"), "ER");
  EXPECT_GT(trie().get_ym_id("ONG"), 0u);
  EXPECT_EQ(trie().get_ym_id("XYZ"), 0u);
  EXPECT_EQ(trie().get_ym_id_of(id_of("ZhONG")), trie().get_ym_id("ONG"));
  // Half ids of initials have no final; those of A, E, O and V do.
  EXPECT_EQ(trie().get_ym_id_of(half_id('B')), 0);
  EXPECT_EQ(trie().get_ym_id_of(half_id('z')), 0);
  EXPECT_EQ(trie().get_ym_id_of(half_id('A')), trie().get_ym_id("A"));
  EXPECT_EQ(trie().get_ym_id_of(half_id('V')), trie().get_ym_id("V"));
  // The spelling M has no final.
  EXPECT_EQ(trie().get_ym_id_of(id_of("M")), 0);
}

TEST_F(SpellingTest, ConstructRefusesBadTablesAndKeepsTheTrie) {
  // The trie is a shared singleton, so after each bad table is refused it must keep its spelling
  // count and texts for the other tests.
  SpellingTrie& trie_rw = SpellingTrie::get_instance();
  const size_t before = trie_rw.get_spelling_num();
  // Records here are the text, a terminator and a score byte: the second table is lower-case, the
  // third has no terminator within its 4 bytes, and the fourth writes Ch with an upper-case H.
  const char duplicate[] = {'B', 'A', 0, 5, 'B', 'A', 0, 5};
  const char lower[] = {'b', 'a', 0, 5};
  const char unterminated[] = {'B', 'A', 'N', 5};
  const char upper_h[] = {'C', 'H', 'A', 0, 5};
  EXPECT_FALSE(trie_rw.construct(duplicate, 4, 2, 1.0f, 0));
  EXPECT_FALSE(trie_rw.construct(lower, 4, 1, 1.0f, 0));
  EXPECT_FALSE(trie_rw.construct(unterminated, 4, 1, 1.0f, 0));
  EXPECT_FALSE(trie_rw.construct(upper_h, 5, 1, 1.0f, 0));
  EXPECT_FALSE(trie_rw.construct(nullptr, 4, 1, 1.0f, 0));
  EXPECT_EQ(trie_rw.get_spelling_num(), before);
  EXPECT_STREQ(trie_rw.get_spelling_str(id_of("ZhONG")), "ZhONG");
}

struct ParseCase {
  const char* input;
  std::vector<const char*> spellings;
  // starts has one more entry than spellings: the end offset of the last spelling.
  std::vector<uint16_t> starts;
  bool last_is_pre;
};

TEST_F(SpellingTest, ParserCases) {
  // Separators count in the offsets, so "zhong'guo" gives 0, 6 and 9; parsing stops at a letter it
  // cannot take ("zhongi") or at a leading separator.
  const ParseCase cases[] = {
      {"zhongguo", {"ZhONG", "GUO"}, {0, 5, 8}, true},
      {"zhong'guo", {"ZhONG", "GUO"}, {0, 6, 9}, true},
      {"zhong'", {"ZhONG"}, {0, 6}, false},
      {"zhong''guo", {"ZhONG", "GUO"}, {0, 7, 10}, true},
      {"ZhongGuo", {"ZhONG", "GUO"}, {0, 5, 8}, true},
      {"zh", {"Zh"}, {0, 2}, true},
      {"a", {"A"}, {0, 1}, true},
      {"xian", {"XIAN"}, {0, 4}, true},
      {"nihao", {"NI", "HAO"}, {0, 2, 5}, true},
      {"zhongi", {"ZhONG"}, {0, 5}, false},
      {"i", {}, {0}, false},
      {"u", {}, {0}, false},
      {"v", {}, {0}, false},
      {"'zhong", {}, {0}, false},
  };
  SpellingParser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    uint16_t ids[kMaxSearchSteps];
    uint16_t starts[kMaxSearchSteps + 1];
    bool last_is_pre = false;
    const uint16_t num = parser.splstr_to_idxs(c.input, static_cast<uint16_t>(std::strlen(c.input)),
                                               ids, starts, kMaxSearchSteps, last_is_pre);
    ASSERT_EQ(num, c.spellings.size());
    for (size_t i = 0; i < num; ++i) EXPECT_STREQ(trie().get_spelling_str(ids[i]), c.spellings[i]);
    // Offsets are compared only when something was parsed, up to and including the end offset.
    for (size_t i = 0; num > 0 && i <= num; ++i) EXPECT_EQ(starts[i], c.starts[i]);
    if (num > 0) {
      EXPECT_EQ(last_is_pre, c.last_is_pre);
    }
  }
}

TEST_F(SpellingTest, ParserCapacityAndSingleSpelling) {
  SpellingParser parser;
  uint16_t ids[1];
  uint16_t starts[2];
  bool last_is_pre = true;
  // A capacity of 1 keeps only NI; a capacity of 0 or a null string gives 0.
  EXPECT_EQ(parser.splstr_to_idxs("nihao", 5, ids, starts, 1, last_is_pre), 1);
  EXPECT_STREQ(trie().get_spelling_str(ids[0]), "NI");
  EXPECT_EQ(parser.splstr_to_idxs("nihao", 5, ids, starts, 0, last_is_pre), 0);
  EXPECT_EQ(parser.splstr_to_idxs(nullptr, 5, ids, starts, 1, last_is_pre), 0);

  bool is_pre = false;
  // get_splid_by_str takes the whole string as a single spelling, so "nihao" and "i" give 0.
  EXPECT_EQ(parser.get_splid_by_str("ni", 2, &is_pre), id_of("NI"));
  EXPECT_TRUE(is_pre);
  EXPECT_EQ(parser.get_splid_by_str("nihao", 5, &is_pre), 0);
  EXPECT_EQ(parser.get_splid_by_str("i", 1, &is_pre), 0);
}

}  // namespace
}  // namespace pavona::engine

namespace pavona::engine {
namespace {

TEST(ShippedDictionaryTest, LoadsWithTheFrozenSpellings) {
  const std::string path = std::string(PAVONA_BUNDLE_DIR) + "/dict_pinyin.dat";
  // The shipped dictionary lives under PAVONA_BUNDLE_DIR and may be absent, in which case the test
  // is skipped rather than failed.
  if (!std::ifstream(path)) GTEST_SKIP() << "no lexicon, no shipped dictionary";
  DictTrie dict;
  ASSERT_TRUE(dict.load_dict(path.c_str(), kSysDictIdStart, kSysDictIdEnd));
  const auto list = frozen_list();
  const SpellingTrie& trie = SpellingTrie::get_cpinstance();
  ASSERT_EQ(list.size(), trie.get_spelling_num());
  for (size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k], trie.get_spelling_str(static_cast<uint16_t>(kFullSplIdStart + k)));
  }
  SpellingParser parser;
  uint16_t ids[4];
  bool last_is_pre = false;
  // A null starts array is accepted when only the ids are needed.
  ASSERT_EQ(parser.splstr_to_idxs("zhongguo", 8, ids, nullptr, 4, last_is_pre), 2);
  LmaPsbItem items[16];
  const size_t num = dict.get_lpis(ids, 2, items, 16);
  bool found = false;
  for (size_t i = 0; i < num; ++i) {
    // Two characters plus a terminator fit in 3, and get_lemma_str returns the text length, 2.
    char16_t text[3];
    found =
        found || (dict.get_lemma_str(items[i].id, text, 3) == 2 && std::u16string(text) == u"中国");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pavona::engine
