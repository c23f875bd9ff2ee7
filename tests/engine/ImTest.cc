// The engine's function interface: the empty answers without a decoder, the
// nine-key road and the process-wide lock.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/im.h"
#include "tests/engine/EngineFixture.h"

namespace pavona::engine::testing {
namespace {

class ImTest : public EngineFixture {};

// Every decoder function answers its empty result and fails nowhere.
void expect_no_decoder() {
  char16_t buf[64] = {};
  char py[64] = {};
  pinyin_slot slot{};
  std::strcpy(slot.str, "ni'hao");
  size_t len = 7;
  const uint16_t* starts = reinterpret_cast<const uint16_t*>(&len);
  EXPECT_EQ(im_search("nihao", 5), 0u);
  EXPECT_EQ(im_search_f("nihao", 5, -1), 0u);
  EXPECT_EQ(im_search_f("", 0, 6), 0u);
  EXPECT_EQ(im_search_9key(&slot, nullptr, 1, 40), 0u);
  EXPECT_EQ(im_search_by_digit(nullptr, "64426"), 0u);
  EXPECT_EQ(im_current_candidate_num(), 0u);
  EXPECT_FALSE(im_reset_search());
  EXPECT_EQ(im_get_sps_str(&len), nullptr);
  EXPECT_EQ(im_get_candidate(0, buf, 64), nullptr);
  EXPECT_EQ(im_get_candidate_iOS(0, buf, 64), nullptr);
  EXPECT_EQ(im_get_candidate2(0, buf, 64), nullptr);
  EXPECT_EQ(im_get_candidate_with_pinyin(0, buf, 64, py, 64), nullptr);
  EXPECT_EQ(im_get_candidate_with_psb(0, buf, 64), 0);
  EXPECT_EQ(im_get_spl_start_pos(starts), 0u);
  EXPECT_EQ(im_choose(0), 0u);
  EXPECT_FALSE(im_is_candidate_choose_full(0));
  EXPECT_EQ(im_cancel_last_choice(), 0u);
  EXPECT_EQ(im_get_fixed_len(), 0u);
  lemma_start bounds[4] = {};
  EXPECT_EQ(im_get_lemma_starts(bounds, 4), 0u);
  // The converter does not need a decoder.
  EXPECT_STREQ(im_digit_get_single_pinyin("4"), "g#h#");
}

TEST_F(ImTest, WithoutADecoderEveryFunctionAnswersEmpty) {
  {
    SCOPED_TRACE("before opening");
    im_close_decoder();
    expect_no_decoder();
  }
  {
    SCOPED_TRACE("after closing");
    ASSERT_TRUE(open());
    search("nihao");
    im_close_decoder();
    expect_no_decoder();
  }
  {
    SCOPED_TRACE("after a failed open");
    std::filesystem::path missing = home_ / "missing.dat";
    EXPECT_FALSE(im_open_decoder(missing.c_str(), usr_dict().c_str()));
    expect_no_decoder();
  }
  {
    SCOPED_TRACE("after opening a damaged dictionary");
    std::filesystem::path bad = home_ / "bad.dat";
    std::ofstream(bad, std::ios::binary) << "not a dictionary";
    EXPECT_FALSE(im_open_decoder(bad.c_str(), usr_dict().c_str()));
    expect_no_decoder();
  }
}

TEST_F(ImTest, OpeningChecksItsArgumentsBeforeReplacingTheDecoder) {
  search("nihao");
  EXPECT_FALSE(im_open_decoder(nullptr, usr_dict().c_str()));
  EXPECT_FALSE(im_open_decoder(sys_dict().c_str(), nullptr));
  EXPECT_EQ(candidate(0), "你好");
  // A missing user dictionary starts empty.
  std::filesystem::remove(usr_dict());
  EXPECT_TRUE(open());
  EXPECT_GT(search("nihao"), 0u);
}

TEST_F(ImTest, SplStartPositionsAndDecodedLetters) {
  search("zhong'guo");
  size_t len = 0;
  EXPECT_STREQ(im_get_sps_str(&len), "zhong'guo");
  EXPECT_EQ(len, 9u);
  EXPECT_EQ(im_get_sps_str(nullptr), nullptr);
  const uint16_t* starts = nullptr;
  ASSERT_EQ(im_get_spl_start_pos(starts), 2u);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 6);
  EXPECT_EQ(starts[2], 9);
  // A reset clears the letters too.
  EXPECT_TRUE(im_reset_search());
  EXPECT_STREQ(im_get_sps_str(&len), "");
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(im_current_candidate_num(), 0u);
}

std::vector<std::string> nine_key_texts(std::vector<std::string>* pinyins = nullptr) {
  std::vector<std::string> out;
  size_t n = im_current_candidate_num();
  for (size_t i = 0; i < n; ++i) {
    char16_t buf[64];
    char py[64];
    const char16_t* text = im_get_candidate_with_pinyin(i, buf, 64, py, 64);
    if (text == nullptr) continue;
    out.push_back(to_utf8(text));
    if (pinyins != nullptr) pinyins->push_back(py);
  }
  return out;
}

std::vector<pinyin_slot> slots_of(const std::vector<std::string>& strings) {
  std::vector<pinyin_slot> slots(strings.size());
  for (size_t i = 0; i < strings.size(); ++i) {
    std::memset(slots[i].str, 0, sizeof(slots[i].str));
    std::strncpy(slots[i].str, strings[i].c_str(), 40);
  }
  return slots;
}

// The best path's words as "spelling:letter" pairs, the end last.
std::vector<std::string> lemma_starts() {
  lemma_start bounds[40] = {};
  const size_t n = im_get_lemma_starts(bounds, 40);
  std::vector<std::string> out;
  for (size_t k = 0; n > 0 && k <= n; ++k)
    out.push_back(std::to_string(bounds[k].spelling) + ":" + std::to_string(bounds[k].letter));
  return out;
}

TEST_F(ImTest, LemmaStartsCutTheBestPathIntoItsWords) {
  struct Case {
    const char* typed;
    const char* sentence;
    std::vector<std::string> starts;
  } cases[] = {
      {"nihao", "你好", {"0:0", "2:5"}},
      // An apostrophe counts as a letter of the pinyin.
      {"women'nihao", "我们你好", {"0:0", "2:6", "4:11"}},
      // Eleven syllables: the decoder keeps nine, and the last kept word is whole.
      {"zhonghuarenmingongheguowomennihao", "中华人民共和国我们", {"0:0", "7:23", "9:28"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    search(c.typed);
    EXPECT_EQ(candidate(0), c.sentence);
    EXPECT_EQ(lemma_starts(), c.starts);
  }

  // A fixed word stays on the path, and the words behind it follow the new best path.
  search("womennihao");
  const size_t wo = index_of("我");
  ASSERT_GT(wo, 0u);
  im_choose(wo);
  EXPECT_EQ(candidate(0), "我们你好");
  EXPECT_EQ(lemma_starts(), (std::vector<std::string>{"0:0", "1:2", "2:5", "4:10"}));

  // A short buffer gets the first entries; the count is still the number of words.
  im_reset_search();
  search("women'nihao");
  lemma_start one[1] = {};
  EXPECT_EQ(im_get_lemma_starts(one, 1), 2u);
  EXPECT_EQ(one[0].spelling, 0);
  EXPECT_EQ(im_get_lemma_starts(nullptr, 0), 2u);

  // After a nine-key search: the path of the last string searched.
  auto slots = slots_of({"ni'hao'ren"});
  im_search_9key(slots.data(), nullptr, 1, 0);
  EXPECT_EQ(lemma_starts(), (std::vector<std::string>{"0:0", "2:7", "3:10"}));

  im_reset_search();
  EXPECT_EQ(im_get_lemma_starts(one, 1), 0u);
}

TEST_F(ImTest, NineKeyFirstEntryShorterThanItsPinyinPutsTheSentenceFirst) {
  auto slots = slots_of({"ni'hao'ren"});
  size_t count = im_search_9key(slots.data(), nullptr, 1, 0);
  ASSERT_GT(count, 1u);
  EXPECT_EQ(im_current_candidate_num(), count);
  std::vector<std::string> pinyins;
  std::vector<std::string> texts = nine_key_texts(&pinyins);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "你好人");
  EXPECT_EQ(pinyins[0], "ni'hao'ren");
  EXPECT_EQ(texts[1], "你好");
  EXPECT_EQ(pinyins[1], "ni'hao");
  // Plain reads answer from the nine-key list too.
  char16_t buf[64];
  EXPECT_EQ(to_utf8(im_get_candidate_iOS(1, buf, 64)), "你好");
  EXPECT_EQ(to_utf8(im_get_candidate(1, buf, 64)), "你好");
  EXPECT_EQ(im_get_candidate2(count, buf, 64), nullptr);
  // The keyboard never chooses on this road.
  EXPECT_EQ(im_choose(1), count);
  EXPECT_EQ(im_get_fixed_len(), 0u);
}

TEST_F(ImTest, NineKeyPoolListsALemmaOnceWithTheLaterString) {
  struct Case {
    std::vector<std::string> strings;
    const char* pinyin;
  } cases[] = {{{"ni'hao", "nihao"}, "nihao"}, {{"nihao", "ni'hao"}, "ni'hao"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pinyin);
    auto slots = slots_of(c.strings);
    im_search_9key(slots.data(), nullptr, slots.size(), 0);
    std::vector<std::string> pinyins;
    std::vector<std::string> texts = nine_key_texts(&pinyins);
    ASSERT_EQ(std::count(texts.begin(), texts.end(), "你好"), 1);
    size_t at = std::find(texts.begin(), texts.end(), "你好") - texts.begin();
    EXPECT_EQ(pinyins[at], c.pinyin);
  }
  // One character read two ways is one entry.
  auto slots = slots_of({"xing", "hang"});
  im_search_9key(slots.data(), nullptr, 2, 0);
  std::vector<std::string> texts = nine_key_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "行"), 1);
}

TEST_F(ImTest, NineKeyReadsAtMostTwentySlotsOfFortyLetters) {
  std::vector<std::string> strings(20, "ni");
  for (int i = 0; i < 5; ++i) strings.push_back("wo'men");
  auto slots = slots_of(strings);
  im_search_9key(slots.data(), nullptr, slots.size(), 0);
  std::vector<std::string> texts = nine_key_texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "你"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "我们"), texts.end());

  // A slot without its terminator is read up to 40 letters.
  pinyin_slot full{};
  std::memset(full.str, 'n', sizeof(full.str));
  full.str[1] = 'i';
  im_search_9key(&full, nullptr, 1, 0);
  size_t len = 0;
  im_get_sps_str(&len);
  EXPECT_LE(len, 39u);
}

// The sentence of a digit search is the best over the digits' likely spellings: when the
// likeliest spelling has no words (xing'gang here), another that has them gives the
// sentence, which spells every digit and is listed once, first; with a fixed pinyin too.
TEST_F(ImTest, DigitSentenceIsTheBestOverTheLikelySpellings) {
  ASSERT_TRUE(im_digit_load_data(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  struct Case {
    const char* fixed;
    const char* digits;
    const char* sentence;
    const char* pinyin;
  };
  const Case cases[] = {
      {nullptr, "94644264", "行行", "xing'hang"},
      {nullptr, "94664486", "中国", "zhong'guo"},
      {nullptr, "9466448694664486", "中国中国", "zhong'guo'zhong'guo"},
      {"zhong", "486", "中国", "zhong'guo"},
      {nullptr, "64426", "你好", "ni'hao"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    ASSERT_GT(im_search_by_digit(c.fixed, c.digits), 0u);
    std::vector<std::string> pinyins;
    const std::vector<std::string> texts = nine_key_texts(&pinyins);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], c.sentence);
    EXPECT_EQ(pinyins[0], c.pinyin);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), c.sentence), 1);
  }
}

// The keypad's sentence is the best path of one lattice over the digits, whose nodes are the
// syllables each run of digits spells: a word that spells every digit against a sentence of
// single characters of another spelling (我爱你, wo'bing 我并), a run that spells several
// syllables (9426 xian, zhan, xia'o), a last syllable typed as far as its initial (好 of hao
// before 国 of guo), digits that split two ways (lin'a, li'na; xing'e, xin'ge) decided by the
// words.
TEST_F(ImTest, DigitSentenceIsTheBestPathOfTheDigitLattice) {
  ASSERT_TRUE(im_digit_load_data(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  struct Case {
    const char* digits;
    const char* sentence;
    const char* pinyin;
  };
  const Case cases[] = {
      {"962464", "我爱你", "wo'ai'ni"},     {"9426", "先", "xian"},
      {"946644", "中好", "zhong'h"},        {"96244", "我爱", "wo'ai'h"},
      {"54629426", "临安先", "lin'a'xian"}, {"9466448694643", "中国幸而", "zhong'guo'xing'e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    ASSERT_GT(im_search_by_digit(nullptr, c.digits), 0u);
    std::vector<std::string> pinyins;
    const std::vector<std::string> texts = nine_key_texts(&pinyins);
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts[0].starts_with(c.sentence)) << texts[0];
    EXPECT_EQ(pinyins[0], c.pinyin);
  }
}

// A digit that spells nothing (1, 0) leaves the lattice without a path: the search still answers
// the list of its spellings, every candidate reads, and the same search answers the same.
TEST_F(ImTest, ADigitThatSpellsNothingLeavesTheListReadable) {
  ASSERT_TRUE(im_digit_load_data(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  for (const char* digits : {"1", "0", "946641", "9466404486", "19466"}) {
    SCOPED_TRACE(digits);
    const size_t count = im_search_by_digit(nullptr, digits);
    std::vector<std::string> pinyins;
    const std::vector<std::string> texts = nine_key_texts(&pinyins);
    EXPECT_EQ(im_search_by_digit(nullptr, digits), count);
    EXPECT_EQ(nine_key_texts(), texts);
  }
}

// The letters' lattice holds every split of the letters, and its candidates list the words of
// each split that take every unfixed letter (新歌 of xin'ge beside 幸而 of xing'e, 李娜 of li'na
// beside 临安 of lin'a). A word chosen takes its own spellings, and a sentence put together
// with it is learned with them.
TEST_F(ImTest, TheWordsOfEverySplitOfTheLettersAreListedAndChosenWithTheirSpellings) {
  struct Case {
    const char* letters;
    const char* word;
    std::vector<uint16_t> starts;
  };
  const Case cases[] = {
      {"xinge", "新歌", {0, 3, 5}},
      {"xinge", "幸而", {0, 4, 5}},
      {"lina", "李娜", {0, 2, 4}},
      {"lina", "临安", {0, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    im_reset_search();
    ASSERT_GT(im_search(c.letters, std::strlen(c.letters)), 0u);
    const size_t at = candidate(0) == c.word ? 0 : index_of(c.word);
    if (at == 0) {
      ASSERT_EQ(candidate(0), c.word);
    }
    im_choose(at);
    EXPECT_EQ(candidate(0), c.word);
    const uint16_t* starts = nullptr;
    const size_t spellings = im_get_spl_start_pos(starts);
    ASSERT_NE(starts, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(starts, starts + spellings + 1), c.starts);
  }

  // 中国 then 新歌 of the other split: learned as zhong'guo'xin'ge, first the next time.
  im_reset_search();
  ASSERT_GT(im_search("zhongguoxinge", 13), 0u);
  ASSERT_NE(candidate(0), "中国新歌");
  im_choose(index_of("中国"));
  const size_t song = index_of("新歌");
  ASSERT_GT(song, 0u);
  im_choose(song);
  EXPECT_EQ(candidate(0), "中国新歌");
  im_reset_search();
  ASSERT_GT(im_search("zhongguoxinge", 13), 0u);
  EXPECT_EQ(candidate(0), "中国新歌");
  im_reset_search();
  ASSERT_GT(im_search("zhongguoxin'ge", 14), 0u);
  EXPECT_EQ(candidate(0), "中国新歌");
}

// What a digit search leaves to read: its list with each entry's pinyin, its decoded letters
// and the words of its sentence's path.
struct DigitSearch {
  std::vector<std::string> texts;
  std::vector<std::string> pinyins;
  std::string decoded;
  std::vector<std::string> lemmas;
  bool operator==(const DigitSearch&) const = default;
};

void PrintTo(const DigitSearch& s, std::ostream* os) {
  for (size_t i = 0; i < s.texts.size(); ++i) *os << s.texts[i] << "(" << s.pinyins[i] << ") ";
  *os << "decoded " << s.decoded;
}

// Reads as many candidates as the search answers, as the keypad does.
DigitSearch digit_search(const std::string& digits) {
  const size_t count = im_search_by_digit(nullptr, digits.c_str());
  DigitSearch s;
  for (size_t i = 0; i < count; ++i) {
    char16_t buf[64];
    char py[64];
    if (im_get_candidate_with_pinyin(i, buf, 64, py, 64) == nullptr) continue;
    s.texts.push_back(to_utf8(buf));
    s.pinyins.push_back(py);
  }
  size_t len = 0;
  const char* decoded = im_get_sps_str(&len);
  if (decoded != nullptr) s.decoded.assign(decoded, len);
  s.lemmas = lemma_starts();
  return s;
}

std::string keys_of(const std::string& pinyin) {
  static constexpr char kKeys[] = "22233344455566677778889999";
  std::string digits;
  for (char ch : pinyin)
    if (ch != '\'') digits += kKeys[ch - 'a'];
  return digits;
}

// A digit search also lists the words that spell the first two to four syllables of its first
// candidate alone, as a search of their digits lists them: each is in the list once, and the list,
// the sentence and its path read the same whether those words were searched just now or kept from
// before. Random strings of the fixture's words.
TEST_F(ImTest, DigitSearchListsTheWordsOfItsFirstSyllables) {
  ASSERT_TRUE(im_digit_load_data(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  const std::vector<std::string> words = {"wo'men",   "zhong'guo",     "ni'hao", "xi'an",
                                          "yin'hang", "zhong'guo'ren", "shi",    "ren",
                                          "he",       "hua",           "min",    "xian"};
  std::mt19937 random(71);
  size_t joined = 0;
  for (int round = 0; round < 150; ++round) {
    std::string digits;
    for (size_t n = 2 + random() % 4; n > 0; --n) digits += keys_of(words[random() % words.size()]);
    SCOPED_TRACE(digits);
    im_reset_search();
    const DigitSearch cold = digit_search(digits);
    EXPECT_EQ(digit_search(digits), cold);
    if (cold.texts.empty()) continue;

    // The beginnings of the first candidate that leave digits after them.
    std::vector<std::string> windows;
    std::string window;
    const std::string& first = cold.pinyins[0];
    for (size_t at = 0, k = 0; at < first.size() && k < 4; ++k) {
      const size_t end = std::min(first.find('\'', at), first.size());
      window += keys_of(first.substr(at, end - at));
      at = end + 1;
      if (k == 0) continue;
      if (window.size() >= digits.size() || !digits.starts_with(window)) break;
      windows.push_back(window);
    }
    for (const std::string& w : windows) {
      const DigitSearch alone = digit_search(w);
      const bool first_is_word =
          !im_first_candidate_is_sentence() || im_get_lemma_starts(nullptr, 0) == 1;
      for (size_t i = first_is_word ? 0 : 1; i < alone.texts.size(); ++i) {
        if (keys_of(alone.pinyins[i]) != w) continue;
        SCOPED_TRACE(w + " " + alone.texts[i]);
        EXPECT_EQ(std::count(cold.texts.begin(), cold.texts.end(), alone.texts[i]), 1);
        ++joined;
      }
    }
    // Searched again with every beginning's words kept.
    EXPECT_EQ(digit_search(digits), cold);
  }
  EXPECT_GT(joined, 50u);
}

TEST_F(ImTest, DigitSearchAndOneKeySearch) {
  ASSERT_TRUE(im_digit_load_data(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  size_t n = im_search_by_digit(nullptr, "64426");
  EXPECT_GT(n, 0u);
  EXPECT_EQ(im_current_candidate_num(), n + 1);
  std::vector<std::string> pinyins;
  std::vector<std::string> texts = nine_key_texts(&pinyins);
  auto at = std::find(texts.begin(), texts.end(), "你好");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(pinyins[at - texts.begin()], "ni'hao");

  // A fixed pinyin goes before every conversion.
  pinyins.clear();
  im_search_by_digit("ni", "426");
  texts = nine_key_texts(&pinyins);
  at = std::find(texts.begin(), texts.end(), "你好");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(pinyins[at - texts.begin()], "ni'hao");

  // One key: the lemmas of all its letters, sorted together.
  size_t count = im_search_f("", 0, 9);
  EXPECT_GT(count, 1u);
  texts = nine_key_texts();
  for (const char* expected : {"我", "西", "丫"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  EXPECT_EQ(im_search_f("", 0, 1), 0u);
  EXPECT_EQ(im_current_candidate_num(), 0u);
  // A plain search leaves nine-key mode.
  search("nihao");
  EXPECT_EQ(candidate(0), "你好");
}

// Searches with the reading of all their candidates are units: a choose or
// reset from another thread never lands between them.
TEST_F(ImTest, SearchAndReadUnitsStayWholeWhileAnotherThreadChoosesAndResets) {
  const std::vector<std::string> inputs = {"nihao", "zhongguoren", "shishiren",
                                           "women", "xi'an",       "zhong"};
  std::atomic<int> broken{0};
  std::atomic<bool> stop{false};
  auto searcher = [&](size_t seed) {
    for (size_t k = 0; k < 150; ++k) {
      ImLock lock;
      const std::string& in = inputs[(seed + k) % inputs.size()];
      size_t count = im_search(in.data(), in.size());
      if (count == 0 || im_current_candidate_num() != count) ++broken;
      for (size_t i = 0; i < count; ++i) {
        char16_t buf[64];
        if (im_get_candidate_iOS(i, buf, 64) == nullptr) ++broken;
      }
      const uint16_t* starts = nullptr;
      size_t spl = im_get_spl_start_pos(starts);
      size_t len = 0;
      im_get_sps_str(&len);
      if (spl == 0 || starts == nullptr || starts[spl] != len) ++broken;
    }
  };
  std::thread chooser([&] {
    while (!stop) {
      im_choose(1);
      im_cancel_last_choice();
      im_choose(0);
      im_reset_search();
      std::this_thread::yield();
    }
  });
  std::thread a(searcher, 0);
  std::thread b(searcher, 3);
  a.join();
  b.join();
  stop = true;
  chooser.join();
  EXPECT_EQ(broken.load(), 0);
}

// A process that exits with the decoder open keeps what it learned: the decoder is destroyed
// at exit, which writes its user dictionary back. A singleton made before the first open is
// destroyed after it and finds no decoder, without harm.
TEST(ImExitTest, ExitingWithTheDecoderOpenWritesWhatItLearned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no engine statics yet
  const auto folder = std::filesystem::temp_directory_path() / "pavona-engine-exit";
  const auto usr = folder / "usr_dict.dat";
  const auto seen = folder / "seen.txt";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(
      {
        struct AtExit {
          ~AtExit() {
            std::ofstream(seen) << im_current_candidate_num();
            im_close_decoder();
            if (im_open_decoder(PAVONA_MATRIX_FIXTURE_DICT, "")) std::_Exit(3);
          }
          std::filesystem::path seen;
        };
        static AtExit singleton{seen};
        if (!im_open_decoder(PAVONA_MATRIX_FIXTURE_DICT, usr.c_str())) std::exit(2);
        search("shishiren");
        im_choose(index_of("十"));
        im_choose(index_of("事"));
        im_choose(0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::size_t candidates = 1;
  EXPECT_TRUE(std::ifstream(seen) >> candidates) << "the singleton did not run";
  EXPECT_EQ(candidates, 0u);
  ASSERT_TRUE(im_open_decoder(PAVONA_MATRIX_FIXTURE_DICT, usr.c_str()));
  search("shishiren");
  EXPECT_EQ(candidate(0), "十事人");
  im_close_decoder();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pavona::engine::testing
