/*
 * Checks DictTrie, DictList, LpiCache, NGram and the UTF-16 helpers against the small fixture
 * dictionary. It covers lemma text and id lookups, readings of characters with several
 * pronunciations, lemma lookup by half and full spelling ids, and the milestone chain that
 * extend_dict walks one spelling at a time. The fixture loads the dictionary in SetUp; its helpers
 * turn spelling strings and half-id letters into ids, and lemma ids back into text. LpiCache and
 * NGram are reached through get_instance, so tests that depend on the cache clear it first.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dictlist.h"
#include "engine/dicttrie.h"
#include "engine/lpicache.h"
#include "engine/ngram.h"
#include "engine/sortsearch.h"
#include "engine/spellingtrie.h"
#include "engine/splparser.h"
#include "engine/utf16util.h"
#include "tests/engine/DictTestSupport.h"

namespace pavona::engine {
namespace {

using testing::fixture_dict;

class DictTrieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids 1 to 500000 is the range every test here relies on; DictLoadTest shows a range of 1 to 3
    // refused as too small.
    ASSERT_TRUE(dict_.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 500000));
  }

  uint16_t id_of(const char* text) {
    const SpellingTrie& trie = SpellingTrie::get_cpinstance();
    // Walks the full ids from kFullSplIdStart while is_full_id holds, and returns 0 when no full
    // spelling has this text.
    for (uint16_t id = kFullSplIdStart; trie.is_full_id(id); ++id) {
      if (std::strcmp(trie.get_spelling_str(id), text) == 0) return id;
    }
    return 0;
  }
  static uint16_t half_id(char letter) {
    // The half id is the letter's position in kHalfId2Sc, so the letter must occur there.
    // Lower-case 'z' gives the half id whose reading comes back as ZhONG in
    // SplidsForHanziByHalfId.
    return static_cast<uint16_t>(std::strchr(SpellingTrie::kHalfId2Sc, letter) -
                                 SpellingTrie::kHalfId2Sc);
  }
  std::u16string text_of(LemmaIdType id) {
    char16_t buf[kMaxLemmaSize + 1];
    // The buffer fits the longest lemma plus its terminator. An unknown id makes get_lemma_str
    // return 0, which gives an empty string.
    const uint16_t len = dict_.get_lemma_str(id, buf, kMaxLemmaSize + 1);
    return std::u16string(buf, len);
  }
  LemmaIdType lemma(const std::u16string& text) {
    return dict_.get_lemma_id(text.c_str(), static_cast<uint16_t>(text.size()));
  }
  std::vector<std::u16string> lpis(std::vector<uint16_t> splids) {
    // At most 64 items come back, so lpis never reports more than 64 texts.
    LmaPsbItem items[64];
    const size_t num =
        dict_.get_lpis(splids.data(), static_cast<uint16_t>(splids.size()), items, 64);
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < num; ++i) texts.push_back(text_of(items[i].id));
    return texts;
  }

  DictTrie dict_;
};

TEST_F(DictTrieTest, EveryLemmaRoundTripsThroughTheTrie) {
  ASSERT_GT(dict_.get_lemma_num(), 40u);
  // Ids start at 1; id 0 is never a lemma, as get_lemma_str(0) returning 0 shows below.
  for (LemmaIdType id = 1; id <= dict_.get_lemma_num(); ++id) {
    SCOPED_TRACE(id);
    const std::u16string text = text_of(id);
    ASSERT_FALSE(text.empty());
    // Texts are compared rather than ids, because a character stored twice under two readings,
    // such as 重, maps back to only one of its ids.
    EXPECT_EQ(text_of(lemma(text)), text);
    uint16_t splids[kMaxLemmaSize];
    const uint16_t len = static_cast<uint16_t>(text.size());
    // With given set to false, the full spelling ids are written, and their count must equal the
    // lemma's length.
    ASSERT_EQ(dict_.get_lemma_splids(id, splids, len, false), len);
    LmaPsbItem items[64];
    const size_t num = dict_.get_lpis(splids, len, items, 64);
    bool found = false;
    for (size_t i = 0; i < num; ++i) {
      if (items[i].id == id) {
        found = true;
        EXPECT_EQ(items[i].lma_len, len);
        // psb is the unigram score narrowed to 16 bits.
        EXPECT_EQ(items[i].psb, static_cast<uint16_t>(NGram::get_instance().get_uni_psb(id)));
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(DictTrieTest, LemmaTextAndIdLookups) {
  const LemmaIdType zhongguo = lemma(u"中国");
  ASSERT_NE(zhongguo, 0u);
  char16_t buf[3];
  // Returns the length without the terminator, but the terminator also needs room in the buffer.
  EXPECT_EQ(dict_.get_lemma_str(zhongguo, buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"中国");
  EXPECT_EQ(dict_.get_lemma_str(zhongguo, buf, 2), 0) << "no room for the terminator";
  EXPECT_EQ(dict_.get_lemma_str(0, buf, 3), 0);
  EXPECT_EQ(dict_.get_lemma_str(500000, buf, 3), 0);

  EXPECT_EQ(lemma(u"国中"), 0u);
  EXPECT_EQ(lemma(u"中华人民共和国万岁"), 0u) << "nine characters";
  EXPECT_EQ(dict_.get_lemma_id(nullptr, 2), 0u);
  // Eight characters is the longest lemma found here; nine is refused above.
  EXPECT_NE(lemma(u"中华民族伟大复兴"), 0u);
  EXPECT_NE(lemma(u"中华人民共和国"), 0u);
}

TEST_F(DictTrieTest, LemmaIdStepBackStopsAtItsLengthGroup) {
  DictTrie dict;
  ASSERT_TRUE(dict.load_dict(fixture_dict("stepback_dict.dat").c_str(), 1, 500000));
  // The last two one-character lemmas spell the first two-character lemma.
  const LemmaIdType id = dict.get_lemma_id(u"三二", 2);
  ASSERT_NE(id, 0u);
  char16_t buf[4];
  ASSERT_EQ(dict.get_lemma_str(id, buf, 4), 2);
  EXPECT_EQ(std::u16string(buf), u"三二");
  // The one-character lookup still lands on id 3, inside its own group.
  EXPECT_EQ(dict.get_lemma_id(u"二", 1), 3u);
}

TEST_F(DictTrieTest, ReadingOfAPolyphonicLemmaByHalfId) {
  DictList list;  // not loaded: answers nothing
  uint16_t splids[8];
  EXPECT_EQ(list.get_splids_for_hanzi(u'中', 0, splids, 8), 0);

  // 重 reads zhong and chong; the one-character lemma 重 is stored twice.
  const LemmaIdType first = lemma(u"重");
  ASSERT_NE(first, 0u);
  // Both stored copies sit at consecutive ids. Each must give its own full reading back when asked
  // with that reading's half id.
  for (LemmaIdType id : {first, first + 1}) {
    ASSERT_EQ(text_of(id), u"重");
    uint16_t any[1];
    ASSERT_EQ(dict_.get_lemma_splids(id, any, 1, false), 1);
    // The reading is narrowed to its half id, which get_lemma_splids must widen back to the same
    // full id when given is true.
    uint16_t given[1] = {SpellingTrie::get_cpinstance().full_to_half(any[0])};
    ASSERT_EQ(dict_.get_lemma_splids(id, given, 1, true), 1);
    EXPECT_EQ(given[0], any[0]);
  }
}

TEST_F(DictTrieTest, SplidsForHanziByHalfId) {
  // Reach the lemma list through a loaded trie file.
  FILE* fp = std::fopen(fixture_dict("small_dict.dat").c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  // The spelling trie and the lemma list are read in this order from one stream, the second load
  // going on from where the first stopped. This loads the shared mutable instance.
  ASSERT_TRUE(SpellingTrie::get_instance().load_spl_trie(fp));
  DictList list;
  ASSERT_TRUE(list.load_list(fp));
  std::fclose(fp);

  auto readings = [&](char16_t hz, uint16_t half) {
    uint16_t splids[8];
    const uint16_t num = list.get_splids_for_hanzi(hz, half, splids, 8);
    std::vector<std::string> texts;
    for (uint16_t i = 0; i < num; ++i) {
      texts.push_back(SpellingTrie::get_cpinstance().get_spelling_str(splids[i]));
    }
    return texts;
  };
  using V = std::vector<std::string>;
  // Without a half id, every reading of 重 is listed; with one, only the readings under it.
  EXPECT_EQ(readings(u'重', 0), (V{"ChONG", "ZhONG"}));
  EXPECT_EQ(readings(u'重', half_id('z')), (V{"ZhONG"}));
  EXPECT_EQ(readings(u'重', half_id('C')), (V{"ChONG"})) << "no plain C reading: compatibility";
  EXPECT_EQ(readings(u'差', half_id('C')), (V{"CI"})) << "a plain C reading wins";
  EXPECT_EQ(readings(u'行', 0), (V{"HANG", "HENG", "XING"}));
  EXPECT_EQ(readings(u'猫', 0), V{}) << "not indexed";
  uint16_t two[2];
  // With room for two ids only one is written, so listing all readings takes one place more than
  // their count.
  EXPECT_EQ(list.get_splids_for_hanzi(u'行', 0, two, 2), 1) << "one place stays spare";
}

TEST_F(DictTrieTest, LemmaSplidsPickTheReadingTheTrieHolds) {
  const LemmaIdType hangzhang = lemma(u"行长");
  ASSERT_NE(hangzhang, 0u);
  uint16_t splids[2];
  ASSERT_EQ(dict_.get_lemma_splids(hangzhang, splids, 2, false), 2);
  // The ids are those of the trie entry for 行长, HANG and ZhANG, out of the three readings 行 has.
  EXPECT_EQ(splids[0], id_of("HANG"));
  EXPECT_EQ(splids[1], id_of("ZhANG"));
  // With given ids the capacity must be the length.
  EXPECT_EQ(dict_.get_lemma_splids(hangzhang, splids, 3, true), 0);
  uint16_t given[2] = {half_id('H'), 0};
  // A half id in the input is replaced by the full id the trie stores under it.
  ASSERT_EQ(dict_.get_lemma_splids(hangzhang, given, 2, true), 2);
  EXPECT_EQ(given[0], id_of("HANG"));
  uint16_t wrong[2] = {id_of("XING"), 0};
  // A full id the lemma was not stored under is refused with 0.
  EXPECT_EQ(dict_.get_lemma_splids(hangzhang, wrong, 2, true), 0);
  EXPECT_EQ(dict_.get_lemma_splids(0, splids, 2, false), 0);
}

TEST_F(DictTrieTest, LpisOverHalfAndFullIds) {
  using V = std::vector<std::u16string>;
  // A lone A stands for the spelling A only, not AI or AN.
  const V a = lpis({half_id('A')});
  EXPECT_EQ(a.size(), 2u);
  for (const auto& text : a) EXPECT_TRUE(text == u"啊" || text == u"阿");
  // The full id of A finds the same two lemmas as its half id.
  EXPECT_EQ(lpis({id_of("A")}).size(), 2u);
  // Most probable first.
  EXPECT_EQ(lpis({id_of("A")})[0], u"啊");

  const V zg = lpis({half_id('z'), half_id('G')});
  EXPECT_EQ(zg, V{u"中国"});
  EXPECT_EQ(lpis({id_of("ZhONG"), id_of("GUO")}), V{u"中国"});
  EXPECT_EQ(lpis({half_id('C'), id_of("QING")}), V{u"重庆"}) << "C covers Ch";
  EXPECT_EQ(lpis({id_of("XI"), id_of("AN")}), V{u"西安"});
  // Order matters: the same two spellings reversed find nothing.
  EXPECT_TRUE(lpis({id_of("GUO"), id_of("ZhONG")}).empty());
  EXPECT_TRUE(lpis({half_id('I')}).empty());

  std::vector<uint16_t> nine(9, id_of("ZhONG"));
  LmaPsbItem items[8];
  EXPECT_EQ(dict_.get_lpis(nine.data(), 9, items, 8), 0u);
  EXPECT_EQ(dict_.get_lpis(nine.data(), 0, items, 8), 0u);
  const uint16_t zhong = id_of("ZhONG");
  EXPECT_EQ(dict_.get_lpis(&zhong, 1, items, 1), 1u) << "capacity is respected";
  const uint16_t unknown = 2047;
  EXPECT_EQ(dict_.get_lpis(&unknown, 1, items, 8), 0u);
}

// splids_extended is set to the index of chain's last spelling, so chain must not be empty.
// id_start and id_num give the range of full ids tried at that position: one id for a full
// spelling, or a half id's whole range.
DictExtPara ext_para(std::vector<uint16_t> chain, uint16_t id_start, uint16_t id_num) {
  DictExtPara dep{};
  for (size_t i = 0; i < chain.size(); ++i) dep.splids[i] = chain[i];
  dep.splids_extended = static_cast<uint16_t>(chain.size() - 1);
  dep.id_start = id_start;
  dep.id_num = id_num;
  return dep;
}

TEST_F(DictTrieTest, MilestonesExtendRewindAndReset) {
  // The cache instance is shared, so entries left by other tests are cleared before milestones are
  // counted.
  LpiCache::get_instance().clear();
  dict_.reset_milestones(0, 0);
  const uint16_t zhong = id_of("ZhONG");
  const uint16_t guo = id_of("GUO");
  const uint16_t hua = id_of("HUA");
  LmaPsbItem items[32];
  size_t num = 0;

  DictExtPara dep = ext_para({zhong}, zhong, 1);
  // Extending from handle 0 starts at the root, and the first milestone handed out is 1.
  const MileStoneHandle h1 = dict_.extend_dict(0, &dep, items, 32, &num);
  EXPECT_EQ(h1, 1);
  EXPECT_EQ(num, 2u);  // 中 and 重 read zhong

  dep = ext_para({zhong, guo}, guo, 1);
  const MileStoneHandle h2 = dict_.extend_dict(h1, &dep, items, 32, &num);
  EXPECT_EQ(h2, 2);
  ASSERT_EQ(num, 1u);
  EXPECT_EQ(text_of(items[0].id), u"中国");
  EXPECT_EQ(items[0].lma_len, 2u);

  dep = ext_para({zhong, guo, hua}, hua, 1);
  EXPECT_EQ(dict_.extend_dict(h2, &dep, items, 32, &num), 0) << "nothing continues 中国";
  EXPECT_EQ(num, 0u);

  // Rewind to before the second spelling and extend it again.
  dict_.reset_milestones(1, h2);
  dep = ext_para({zhong, hua}, hua, 1);
  // Handle 2 is handed out again, so the reset made the milestones from h2 on free for reuse.
  const MileStoneHandle again = dict_.extend_dict(h1, &dep, items, 32, &num);
  EXPECT_EQ(again, 2);
  EXPECT_EQ(num, 1u);

  // Deeper levels: 中华人民共和国.
  MileStoneHandle handle = again;
  std::vector<uint16_t> chain = {zhong, hua};
  // Each step extends from the previous handle by one more spelling, reaching the seventh level
  // with the last GUO.
  for (const char* next : {"REN", "MIN", "GONG", "HE", "GUO"}) {
    chain.push_back(id_of(next));
    dep = ext_para(chain, chain.back(), 1);
    handle = dict_.extend_dict(handle, &dep, items, 32, &num);
    ASSERT_NE(handle, 0) << next;
  }
  ASSERT_EQ(num, 1u);
  EXPECT_EQ(text_of(items[0].id), u"中华人民共和国");
  EXPECT_EQ(items[0].lma_len, 7u);

  // A stale or unknown handle extends nothing.
  dep = ext_para({zhong, guo}, guo, 1);
  // Handle 90 was never handed out in this test, so it extends nothing.
  EXPECT_EQ(dict_.extend_dict(90, &dep, items, 32, &num), 0);
  dep.splids_extended = 0;
  // A null parameter block is refused even from the root handle.
  EXPECT_EQ(dict_.extend_dict(0, nullptr, items, 32, &num), 0);

  dict_.reset_milestones(0, 0);
  dep = ext_para({zhong}, zhong, 1);
  EXPECT_EQ(dict_.extend_dict(0, &dep, items, 32, &num), 1) << "handles restart after a reset";
}

TEST_F(DictTrieTest, ExhaustedMilestonesEndTheChain) {
  LpiCache::get_instance().clear();
  dict_.reset_milestones(0, 0);
  const uint16_t zhong = id_of("ZhONG");
  DictExtPara dep = ext_para({zhong}, zhong, 1);
  LmaPsbItem items[8];
  size_t num = 0;
  // Extending from the root again and again takes a new handle each time, up to kMaxMileStone
  // minus 1; 0 means no milestone.
  for (MileStoneHandle expected = 1; expected < kMaxMileStone; ++expected) {
    ASSERT_EQ(dict_.extend_dict(0, &dep, items, 8, &num), expected);
  }
  EXPECT_EQ(dict_.extend_dict(0, &dep, items, 8, &num), 0) << "all milestones in use";
  EXPECT_EQ(num, 2u) << "the lemmas are still offered";
  dict_.reset_milestones(0, 0);
  EXPECT_EQ(dict_.extend_dict(0, &dep, items, 8, &num), 1);
}

TEST_F(DictTrieTest, HalfIdExtensionAndCachedSpelling) {
  LpiCache& cache = LpiCache::get_instance();
  cache.clear();
  dict_.reset_milestones(0, 0);
  uint16_t start = 0;
  // half_to_full writes the first full id under the half id to start and returns how many there
  // are, so one extension tries every spelling under it.
  const uint16_t count = SpellingTrie::get_cpinstance().half_to_full(half_id('z'), &start);
  LmaPsbItem items[32];
  size_t num = 0;
  DictExtPara dep = ext_para({half_id('z')}, start, count);
  EXPECT_NE(dict_.extend_dict(0, &dep, items, 32, &num), 0);
  EXPECT_GT(num, 2u);  // 中, 重, 长 (zhang) ...
  // Stores what the first extension found under the half id. put_cache returns the number stored,
  // which can equal num only while num is within the cache's 15 places.
  ASSERT_EQ(cache.put_cache(half_id('z'), items, static_cast<uint16_t>(num)), num);
  EXPECT_NE(dict_.extend_dict(0, &dep, items, 32, &num), 0);
  EXPECT_EQ(num, 0u) << "a cached spelling's lemmas come from the cache";

  // Out-of-range ids are refused.
  dep = ext_para({2000}, 2000, 1);
  EXPECT_EQ(dict_.extend_dict(0, &dep, items, 32, &num), 0);
  // Clears the shared cache so later tests start without this entry.
  cache.clear();
}

TEST(LpiCacheTest, StoresFifteenAndClearsOnDictionaryLoad) {
  LpiCache& cache = LpiCache::get_instance();
  cache.clear();
  LmaPsbItem items[40] = {};
  for (uint32_t i = 0; i < 40; ++i) items[i].id = i + 1;
  // Of 40 items only 15 are kept.
  EXPECT_EQ(cache.put_cache(5, items, 40), 15);
  EXPECT_TRUE(cache.is_cached(5));
  LmaPsbItem out[10];
  EXPECT_EQ(cache.get_cache(5, out, 10), 10);
  // The ten read back are the first ten stored, in their order.
  EXPECT_EQ(out[9].id, 10u);
  EXPECT_EQ(cache.put_cache(30, items, 4), 0) << "full ids are not cached";
  EXPECT_FALSE(cache.is_cached(30));

  DictTrie dict;
  ASSERT_TRUE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 500000));
  EXPECT_FALSE(cache.is_cached(5)) << "ids from before the load must not survive it";
}

TEST(NGramTest, CompensationAndUnknownIds) {
  NGram& ngram = NGram::get_instance();
  DictTrie dict;
  ASSERT_TRUE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 500000));
  // Unigram scores stay below the 65535 ceiling that unknown ids get further down.
  const float base = ngram.get_uni_psb(1);
  EXPECT_LT(base, 65535.0f);
  ngram.set_total_freq_none_sys(100000000);
  // A non-system total of 100000000 gives a compensation of 800 × ln 2 ≈ 554.52, which is then
  // added to lemma 1's score.
  EXPECT_NEAR(ngram.get_sys_compensation(), 800.0 * std::log(2.0), 0.01);
  EXPECT_NEAR(ngram.get_uni_psb(1), base + 554.5f, 0.1);
  ngram.set_total_freq_none_sys(0);
  EXPECT_EQ(ngram.get_sys_compensation(), 0.0f);
  // An id equal to the index count, and one far beyond it, both get the 65535 ceiling.
  EXPECT_EQ(ngram.get_uni_psb(static_cast<LemmaIdType>(ngram.get_idx_num())), 65535.0f);
  EXPECT_EQ(ngram.get_uni_psb(600000), 65535.0f);
  // More frequent lemmas cost less.
  EXPECT_LT(ngram.get_uni_psb(dict.get_lemma_id(u"你", 1)),
            ngram.get_uni_psb(dict.get_lemma_id(u"嗯", 1)));
}

TEST(Utf16Test, CompareAndCopy) {
  EXPECT_EQ(utf16_strcmp(u"abc", u"abc"), 0);
  EXPECT_LT(utf16_strcmp(u"abc", u"abd"), 0);
  EXPECT_GT(utf16_strcmp(u"abc", u"ab"), 0);
  EXPECT_EQ(utf16_strncmp(u"abcx", u"abcy", 3), 0);
  EXPECT_NE(utf16_strncmp(u"abcx", u"abcy", 4), 0);
  char16_t dst[8] = u"zzzzzzz";
  // Returns dst when it copies, and nullptr for a null destination or a zero count.
  EXPECT_EQ(utf16_strncpy(dst, u"ab", 8), dst);
  EXPECT_EQ(std::u16string(dst), u"ab");
  EXPECT_EQ(dst[3], u'z') << "stops after the terminator";
  EXPECT_EQ(utf16_strncpy(nullptr, u"ab", 2), nullptr);
  EXPECT_EQ(utf16_strncpy(dst, u"ab", 0), nullptr);
  // Copying a string onto itself returns dst.
  EXPECT_EQ(utf16_strncpy(dst, dst, 4), dst);
  // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
  EXPECT_EQ(align_to_int32_t(5), 8u);
  EXPECT_EQ(align_to_int32_t(8), 8u);
}

TEST(DictLoadTest, RefusesBadArguments) {
  DictTrie dict;
  EXPECT_FALSE(dict.load_dict(nullptr, 1, 500000));
  // Equal start and end ids leave an empty range and are refused.
  EXPECT_FALSE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 5, 5));
  EXPECT_FALSE(dict.load_dict(fixture_dict("missing.dat").c_str(), 1, 500000));
  EXPECT_FALSE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 3)) << "too many lemmas";
  // After every refusal the dictionary is still unloaded and answers nothing.
  EXPECT_FALSE(dict.is_loaded());
  char16_t buf[4];
  EXPECT_EQ(dict.get_lemma_str(1, buf, 4), 0);
  uint16_t splid = 40;
  LmaPsbItem items[2];
  EXPECT_EQ(dict.get_lpis(&splid, 1, items, 2), 0u);
  // The same object still loads after all the failures.
  EXPECT_TRUE(dict.load_dict(fixture_dict("small_dict.dat").c_str(), 1, 500000));
}

}  // namespace
}  // namespace pavona::engine
