/*
 * Tests DigitPinyinConverter, which turns keypad digit strings into pinyin syllables and spellings
 * and ranks them by a syllable frequency model. FreqImage writes that model as bytes: a count,
 * then 20-byte head records of name, unigram, first bigram and bigram count, then a bigram total
 * and 12-byte bigram records of name and frequency. Most tests load small_model through
 * load_buffer. They then check the syllable tree built from kSyllableTable, the listings from
 * get_single_pinyin and convert, the ranking by best_spellings and get_pinyin_freq, and that a
 * rejected file leaves no frequencies behind.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/digitpinyinconv.h"

namespace pavona::engine {
namespace {

// Writes a syllable frequency image: heads and bigrams in the file's layout.
class FreqImage {
 public:
  // Heads are kept in a std::map, so bytes() writes them sorted by name whatever the order of
  // calls; a repeated name keeps its last unigram.
  FreqImage& head(std::string syllable, float unigram) {
    heads_[syllable] = unigram;
    return *this;
  }
  // Bigrams are grouped under their first syllable and sorted the same way.
  FreqImage& bigram(std::string first, std::string next, float freq) {
    bigrams_[first][next] = freq;
    return *this;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    // The head count comes first, then one 20-byte record per head.
    put_u32(out, static_cast<uint32_t>(heads_.size()));
    uint32_t first = 0;
    size_t total = 0;
    for (const auto& [syllable, unigram] : heads_) {
      put_name(out, syllable);
      // Floats are stored as their bit pattern, little-endian like every u32 here.
      put_u32(out, std::bit_cast<uint32_t>(unigram));
      auto it = bigrams_.find(syllable);
      const uint32_t count = it == bigrams_.end() ? 0 : static_cast<uint32_t>(it->second.size());
      // first is the running total of earlier heads' bigrams. In small_model every head before ni
      // has count 0, so ni's range is 0 to 3 and the heads after it start at 3. Ranges line up
      // with the tail because it is written in the same sorted order, provided every bigram's
      // first syllable is also a head.
      put_u32(out, first);
      put_u32(out, count);
      first += count;
      total += count;
    }
    std::vector<uint8_t> tail;
    for (const auto& [syllable, nexts] : bigrams_) {
      for (const auto& [next, freq] : nexts) {
        put_name(tail, next);
        put_u32(tail, std::bit_cast<uint32_t>(freq));
      }
    }
    if (total == 0) {  // the format needs at least one bigram record
      // The placeholder lies in no head's range, since every count is 0 in this case.
      put_name(tail, "zzz");
      put_u32(tail, std::bit_cast<uint32_t>(1e-9f));
      total = 1;
    }
    // The bigram total sits between the head records and the bigram records.
    put_u32(out, static_cast<uint32_t>(total));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }

  static void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static void put_name(std::vector<uint8_t>& out, const std::string& s) {
    // Names take exactly 8 bytes: shorter ones are padded with zeros, longer ones are cut.
    for (size_t i = 0; i < 8; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }

 private:
  std::map<std::string, float> heads_;
  std::map<std::string, std::map<std::string, float>> bigrams_;
};

FreqImage small_model() {
  // Only ni has bigrams, so any two-syllable chain that starts elsewhere falls to the floor. ni'an
  // at 0.09 outranks nian's unigram of 0.02.
  return FreqImage()
      .head("an", 0.03f)
      .head("hao", 0.05f)
      .head("m", 0.001f)
      .head("mi", 0.05f)
      .head("mian", 0.01f)
      .head("n", 0.002f)
      .head("ni", 0.1f)
      .head("nian", 0.02f)
      .head("o", 0.01f)
      .bigram("ni", "an", 0.09f)
      .bigram("ni", "hao", 0.01f)
      .bigram("ni", "ni", 0.05f);
}

void load(DigitPinyinConverter& conv, const FreqImage& image) {
  std::vector<uint8_t> bytes = image.bytes();
  // A fatal assertion in a void helper returns only from the helper; the calling test goes on.
  ASSERT_TRUE(conv.load_buffer(bytes.data(), bytes.size()));
}

std::vector<std::string> records(const DigitPinyinConverter& conv) {
  std::vector<std::string> out;
  // get_pinyin with no destination returns the stored record for index i; candidate_count bounds
  // i.
  for (size_t i = 0; i < conv.candidate_count(); ++i)
    out.emplace_back(conv.get_pinyin(i, nullptr, 0));
  return out;
}

std::string keys_of(const std::string& pinyin) {
  std::string keys;
  for (char c : pinyin) {
    // Separators carry no key, so ni'an maps to 6426.
    if (c != '\'') keys.push_back(digit_of_letter(c));
  }
  return keys;
}

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("pavona-digit-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Overwrites a file of the same name and returns its full path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(DigitPinyinConverterTest, TableAndTreeMatchTheKeypad) {
  std::set<std::string> seen;
  for (const char* entry : kSyllableTable) {
    // Entries are unique, 1 to 6 letters long, and none starts with i, u or v.
    EXPECT_TRUE(seen.insert(entry).second) << entry;
    EXPECT_TRUE(std::strlen(entry) >= 1 && std::strlen(entry) <= 6) << entry;
    EXPECT_TRUE(std::strchr("iuv", entry[0]) == nullptr) << entry;
  }
  DigitPinyinConverter conv;
  // 726 is among the most crowded nodes and holds exactly its six syllables.
  const DigitTreeNode* node = conv.root().child('7')->child('2')->child('6');
  ASSERT_NE(node, nullptr);
  std::vector<std::string> at726(node->syllables.begin(),
                                 node->syllables.begin() + node->syllable_count);
  EXPECT_EQ(at726, (std::vector<std::string>{"pan", "pao", "ran", "rao", "san", "sao"}));
  // Keys 1, 0 and * start no syllable, so the root has no child for them.
  EXPECT_EQ(conv.root().child('1'), nullptr);
  EXPECT_EQ(conv.root().child('0'), nullptr);
  EXPECT_EQ(conv.root().child('*'), nullptr);
}

TEST(DigitPinyinConverterTest, SyllableListings) {
  struct Case {
    const char* digits;
    const char* listing;  // nullptr: no answer
    size_t count;
  };
  // Each syllable in a listing ends with '#'. In these cases shorter syllables come first: 7426
  // lists its two-letter ones before qia and sha. Key 1 and * give an empty listing rather than
  // nullptr, and 41 lists what 4 does.
  const Case cases[] = {
      {"7426", "pi#qi#ri#si#qia#sha#pian#piao#qian#qiao#shan#shao#", 12},
      {"64", "o#m#n#mi#ni#", 5},
      {"94", "xi#yi#zi#", 3},
      {"4", "g#h#", 2},
      {"2", "a#b#c#", 3},
      {"8", "t#", 1},
      {"", nullptr, 0},
      {nullptr, nullptr, 0},
      {"1", "", 0},
      {"*", "", 0},
      {"41", "g#h#", 2},
  };
  DigitPinyinConverter conv;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits ? c.digits : "(null)");
    // count starts at 99, so the test sees every call write it, including the ones that return
    // nullptr.
    size_t count = 99;
    const char* listing = conv.get_single_pinyin(c.digits, &count);
    if (c.listing == nullptr) {
      EXPECT_EQ(listing, nullptr);
    } else {
      ASSERT_NE(listing, nullptr);
      EXPECT_STREQ(listing, c.listing);
    }
    EXPECT_EQ(count, c.count);
  }
}

TEST(DigitPinyinConverterTest, ConversionListings) {
  struct Case {
    const char* digits;
    std::vector<std::string> first;  // ranked head of the list
    std::set<std::string> all;       // empty: only the count is checked
    size_t count;
  };
  // For 64, the eight records are the two-letter syllables plus every pairing of a 6 syllable with
  // g or h.
  const std::set<std::string> of64 = {"mi", "ni", "o'g", "o'h", "m'g", "m'h", "n'g", "n'h"};
  const Case cases[] = {
      {"64", {"ni", "mi"}, of64, 8},
      {"4", {}, {"g", "h"}, 2},
      {"2", {}, {"a", "b", "c"}, 3},
      {"8", {}, {"t"}, 1},
      {"6426", {"ni'an", "nian"}, {}, 0},
      {"64426", {"ni'hao"}, {}, 0},  // a fixed reading outranks every chain
      {"", {}, {}, 0},
      {"1", {}, {}, 0},
      {"*", {}, {}, 0},
  };
  DigitPinyinConverter conv;
  load(conv, small_model());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const size_t count = conv.convert(c.digits);
    std::vector<std::string> got = records(conv);
    ASSERT_EQ(got.size(), count);
    // A case with all checks the exact set and count. A case with neither all nor first checks
    // only the count. Every case checks first as the head of the ranking.
    if (!c.all.empty()) {
      EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.all);
      EXPECT_EQ(count, c.count);
    } else if (c.first.empty()) {
      EXPECT_EQ(count, c.count);
    }
    ASSERT_GE(got.size(), c.first.size());
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(got[i], c.first[i]) << i;
  }
  // The top record for 6426 carries the frequency of the pair ni then an, 0.09.
  EXPECT_FLOAT_EQ(conv.convert("6426") ? conv.get_freq(0) : 0.0f, 0.09f);
}

TEST(DigitPinyinConverterTest, InitialsFallbackTakesTheirUnigram) {
  DigitPinyinConverter conv;
  load(conv, small_model());
  ASSERT_EQ(conv.convert("6"), 3u);  // o, m and n are table syllables on 6
  // Ranked by unigram: o 0.01, then n 0.002, then m 0.001.
  EXPECT_EQ(records(conv), (std::vector<std::string>{"o", "n", "m"}));
  EXPECT_FLOAT_EQ(conv.get_freq(1), 0.002f);
  ASSERT_EQ(conv.convert("4"), 2u);
  EXPECT_EQ(conv.get_freq(0), 0.0f);  // g and h have no head record
}

TEST(DigitPinyinConverterTest, EveryRecordSpellsItsDigits) {
  // A fixed seed makes the 300 rounds the same on every run.
  std::mt19937 rng(20260613);
  std::uniform_int_distribution<int> key('2', '9');
  std::uniform_int_distribution<size_t> length(1, 14);
  DigitPinyinConverter with_data;
  load(with_data, small_model());
  DigitPinyinConverter without_data;
  for (int round = 0; round < 300; ++round) {
    std::string digits;
    const size_t n = length(rng);
    for (size_t i = 0; i < n; ++i) digits.push_back(static_cast<char>(key(rng)));
    // With and without loaded frequencies, the converter must give at least one record and at most
    // kMaxCandidates.
    for (DigitPinyinConverter* conv : {&with_data, &without_data}) {
      SCOPED_TRACE(digits);
      const size_t count = conv->convert(digits.c_str());
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, DigitPinyinConverter::kMaxCandidates);
      for (const std::string& pinyin : records(*conv)) {
        EXPECT_EQ(keys_of(pinyin), digits) << pinyin;
        // Two adjacent separators would mean an empty syllable.
        EXPECT_EQ(pinyin.find("''"), std::string::npos) << pinyin;
      }
    }
  }
}

TEST(DigitPinyinConverterTest, LongDigitStringsReturn) {
  DigitPinyinConverter conv;
  load(conv, small_model());
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> key('2', '9');
  for (size_t n : {40u, 60u, 100u}) {
    std::string random_digits;
    for (size_t i = 0; i < n; ++i) random_digits.push_back(static_cast<char>(key(rng)));
    // Besides random keys, a long run of one key gives the most ways to split the input.
    for (const std::string& digits : {random_digits, std::string(n, '6'), std::string(n, '8')}) {
      SCOPED_TRACE(digits);
      const size_t count = conv.convert(digits.c_str());
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, DigitPinyinConverter::kMaxCandidates);
      for (const std::string& pinyin : records(conv)) {
        // Records are capped at 60 characters, so long input yields spellings of a prefix only;
        // the record's keys must match the start of digits.
        EXPECT_LE(pinyin.size(), 60u);
        const std::string keys = keys_of(pinyin);
        EXPECT_EQ(digits.compare(0, keys.size(), keys), 0) << pinyin;  // spells a prefix
      }
    }
  }
}

// The likeliest spellings by chain frequency, likeliest first: a spelling the pairs rank high
// stays however many shorter beginnings there are, the count and the length are bounded, and a
// syllable without a record counts at the floor.
TEST(DigitPinyinConverterTest, BestSpellings) {
  DigitPinyinConverter conv;
  load(conv, small_model());
  struct Case {
    std::string digits;
    size_t n;
    size_t max_letters;
    std::vector<std::string> spellings;
  };
  // ni'an has five characters counting its separator, so max_letters 4 drops it and leaves nian,
  // mian and miao.
  const Case cases[] = {
      {"6426", 3, 40, {"ni'an", "nian", "mian"}},
      {"6426", 1, 40, {"ni'an"}},
      {"6426", 3, 4, {"nian", "mian", "miao"}},  // ni'an has five places
      {"64426", 1, 40, {"ni'hao"}},
      {"646464", 1, 40, {"ni'ni'ni"}},
      {"9", 2, 40, {"w", "x"}},  // the key's initials when no syllable begins there
      {"", 3, 40, {}},
      {"6412", 3, 40, {}},  // keys 1 and 0 spell nothing
      {"6426", 0, 40, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits + " n=" + std::to_string(c.n));
    std::vector<std::string> got;
    for (const RankedSpelling& s : conv.best_spellings(c.digits, c.n, c.max_letters)) {
      got.push_back(s.pinyin);
      // Short chains have the frequency the converter ranks by; no syllable there has none.
      const float freq = conv.get_pinyin_freq(s.pinyin);
      // kFloor replaces a zero frequency, so the log stays finite.
      EXPECT_NEAR(s.log_freq, std::log(freq > 0 ? freq : DigitPinyinConverter::kFloor), 1e-5)
          << s.pinyin;
    }
    EXPECT_EQ(got, c.spellings);
  }

  // Over random digits: each spelling spells them all, within the bounds, likeliest first;
  // chains far longer than the frequency's own limit still rank.
  std::mt19937 rng(71);
  std::uniform_int_distribution<int> key('2', '9');
  std::uniform_int_distribution<size_t> length(1, 30);
  for (int round = 0; round < 200; ++round) {
    std::string digits;
    const size_t n = length(rng);
    for (size_t i = 0; i < n; ++i) digits.push_back(static_cast<char>(key(rng)));
    SCOPED_TRACE(digits);
    // At most eight spellings of at most 39 characters each, with the largest log_freq first.
    const auto spellings = conv.best_spellings(digits, 8, 39);
    EXPECT_LE(spellings.size(), 8u);
    for (size_t i = 0; i < spellings.size(); ++i) {
      EXPECT_EQ(keys_of(spellings[i].pinyin), digits) << spellings[i].pinyin;
      EXPECT_LE(spellings[i].pinyin.size(), 39u);
      EXPECT_TRUE(std::isfinite(spellings[i].log_freq));
      if (i > 0) {
        EXPECT_GE(spellings[i - 1].log_freq, spellings[i].log_freq);
      }
    }
  }
  std::string ni_twelve;
  for (int i = 0; i < 12; ++i) ni_twelve += "64";
  // Twelve ni syllables go past the eleven that get_pinyin_freq scores (ChainFrequency), yet
  // best_spellings still ranks them.
  const auto long_chain = conv.best_spellings(ni_twelve, 2, 80);
  ASSERT_EQ(long_chain.size(), 2u);
  EXPECT_EQ(long_chain[0].pinyin.substr(0, 8), "ni'ni'ni");
  EXPECT_GT(long_chain[0].log_freq, long_chain[1].log_freq);
}

TEST(DigitPinyinConverterTest, ManySeparatorsRankBeforeFrequency) {
  // The third field is the separator count: 7 for eight a's.
  CandidatePinyin seven{"a'a'a'a'a'a'a'a", 1e-9f, 7};
  CandidatePinyin eight{"a'a'a'a'a'a'a'a'a", 1.0f, 8};
  CandidatePinyin three{"a'a'a'a", 0.5f, 3};
  // When both sides have at least 7 separators, fewer separators rank first even at 1e-9 against
  // 1.0. A negative result means the first argument ranks earlier.
  EXPECT_LT(compare_candidate_pinyin(seven, eight), 0);
  EXPECT_GT(compare_candidate_pinyin(eight, seven), 0);
  EXPECT_LT(compare_candidate_pinyin(three, seven), 0);  // frequency when one side has fewer than 7
  EXPECT_EQ(compare_candidate_pinyin(three, three), 0);
}

TEST(DigitPinyinConverterTest, ChainFrequency) {
  DigitPinyinConverter conv;
  load(conv, small_model());
  auto chain = [](int syllables) {
    std::string s = "ni";
    for (int i = 1; i < syllables; ++i) s += "'ni";
    return s;
  };
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni"), 0.1f);
  EXPECT_EQ(conv.get_pinyin_freq("zzz"), 0.0f);
  // For two syllables the chain is the unigram times the pair over the unigram, which is just the
  // pair's 0.01.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'hao"), 0.01f);
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'xx"), 1e-8f);  // no pair under a head
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("xx'ni"), 1e-8f);  // no head for the first
  // ni'hao gives 0.01. Then the unlisted pair hao, ni adds the floor over hao's unigram, 1e-8 /
  // 0.05.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'hao'ni"), 0.01f * (1e-8f / 0.05f));
  // Each ni to ni step multiplies by 0.05 / 0.1 = 0.5, so eleven syllables give 0.1 × 0.5^10 ≈
  // 9.77e-5.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq(chain(11)), 0.1f * std::pow(0.5f, 10.0f));
  // A twelfth syllable drops the whole chain to the floor.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq(chain(12)), 1e-8f);
}

TEST(DigitPinyinConverterTest, GetPinyinBounds) {
  DigitPinyinConverter conv;
  load(conv, small_model());
  const size_t count = conv.convert("6426");
  ASSERT_GT(count, 0u);
  // An index equal to the count is past the end.
  EXPECT_EQ(conv.get_pinyin(count, nullptr, 0), nullptr);
  char dest[4];
  std::memset(dest, 'x', sizeof(dest));
  // The size counts characters without the terminator. 3 copies ni' and writes the terminator into
  // dest[3], and the full record is still returned.
  EXPECT_STREQ(conv.get_pinyin(0, dest, 3), "ni'an");
  EXPECT_STREQ(dest, "ni'");
}

// An image of `count` heads ("a0000", ...), each followed by the first.
std::vector<uint8_t> many_heads(size_t count) {
  FreqImage image;
  char name[32];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "a%04zu", i);
    // Names from a0000 upward sort in creation order, and each head's single pair points back at
    // a0000.
    image.head(name, 0.001f).bigram(name, "a0000", 0.0001f);
  }
  return image.bytes();
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
  // Works on a copy and writes value little-endian at the given offset.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

TEST(DigitPinyinConverterTest, RejectedFrequencyDataLeavesNothingLoaded) {
  const std::vector<uint8_t> good = small_model().bytes();
  const size_t heads = 9;
  // Nine heads of 20 bytes after the 4-byte count put the bigram total at 4 + 180 = 184.
  const size_t bigram_count_at = 4 + 20 * heads;
  // Head record 0 ("an"): unigram at 12, first bigram at 16, count at 20.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Head an starts its range at 0, so a count of 4 runs past the 3 records. In the wrapping case,
  // first 0xFFFFFFFF plus count 2 is 1 in 32 bits. A bigram total of 0x40000000 records of 12
  // bytes is 0x300000000 bytes, whose low 32 bits are 0.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {1, 0, 0}},
      {"no heads", patched(good, 0, 0)},
      {"no bigrams", patched(good, bigram_count_at, 0)},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"zero unigram", patched(good, 12, std::bit_cast<uint32_t>(0.0f))},
      {"negative unigram", patched(good, 12, std::bit_cast<uint32_t>(-0.5f))},
      {"nan unigram",
       patched(good, 12, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()))},
      {"bigram range past the end", patched(good, 20, 4)},
      {"bigram start past the end", patched(good, 16, 4)},
      {"bigram range wraps", patched(patched(good, 16, 0xFFFFFFFFu), 20, 2)},
      {"head count overflows", patched(good, 0, 0xFFFFFFFFu)},
      {"bigram count overflows", patched(good, bigram_count_at, 0x40000000u)},
      {"more heads than a pair table holds", many_heads(DigitPinyinConverter::kMaxHeads + 1)},
      {"a pair's syllable has no head", small_model().bigram("ni", "nv", 0.01f).bytes()},
      {"a pair's syllable is a head's with more bytes",
       [&] {
         // "an" with a byte after its end: the first pair record of "ni".
         auto bytes = good;
         // The name becomes a, n, a zero byte, then x; a comparison that stopped at the first zero
         // would take it for an.
         bytes[bigram_count_at + 4 + 3] = 'x';
         return bytes;
       }()},
      {"nan pair",
       small_model().bigram("ni", "mi", std::numeric_limits<float>::quiet_NaN()).bytes()},
      {"infinite pair",
       small_model().bigram("mi", "ni", std::numeric_limits<float>::infinity()).bytes()},
  };
  TempDir dir;
  // The good image is written once and loaded again after every bad one.
  const std::string good_path = dir.write("good.dat", good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DigitPinyinConverter conv;
    // Loading good data first lets the next lines show that a failed load_buffer also drops what
    // was loaded before.
    load(conv, small_model());
    EXPECT_FALSE(conv.load_buffer(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(conv.get_pinyin_freq("ni"), 0.0f);  // earlier data are gone too

    DigitPinyinConverter fresh;
    // bad.dat is rewritten for each case.
    EXPECT_FALSE(fresh.load_file(dir.write("bad.dat", c.bytes).c_str()));
    EXPECT_FALSE(fresh.loaded());
    EXPECT_EQ(fresh.get_pinyin_freq("ni"), 0.0f);
    // Conversion needs only the syllable table, so it still answers.
    EXPECT_GT(fresh.convert("64"), 0u);               // still converts, without frequencies
    EXPECT_TRUE(fresh.load_file(good_path.c_str()));  // a good file still loads afterwards
    EXPECT_FLOAT_EQ(fresh.get_pinyin_freq("ni"), 0.1f);
  }
}

TEST(DigitPinyinConverterTest, AsManyHeadsAsAPairTableHolds) {
  const std::vector<uint8_t> bytes = many_heads(DigitPinyinConverter::kMaxHeads);
  DigitPinyinConverter conv;
  ASSERT_TRUE(conv.load_buffer(bytes.data(), bytes.size()));
  // The pair a1023 to a0000 is listed, so the chain's frequency is that pair's 0.0001; a1022 is
  // not listed under a1023, which gives the floor.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("a1023'a0000"), 0.0001f);
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("a1023'a1022"), 1e-8f);
}

// Every pair of the shipped file's syllables: the chain of two is the first's unigram times
// the pair's frequency over it, the pair read from the file's own records (the first of equal
// ones in the first's range), or the floor where the range does not list it.
TEST(DigitPinyinConverterTest, EveryPairOfTheShippedFile) {
  // The shipped data file is read directly, so the expected values come from its records and not
  // from the converter.
  std::ifstream in(PAVONA_BUNDLE_DIR "/pinyin_freq.dat", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8u);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
    return v;
  };
  auto name = [&](size_t at) {
    return std::string(reinterpret_cast<const char*>(&bytes[at]),
                       strnlen(reinterpret_cast<const char*>(&bytes[at]), 8));
  };
  const size_t heads = u32(0);
  // Bigram records start after the head count, the heads and the bigram total.
  const size_t records = 4 + 20 * heads + 4;
  DigitPinyinConverter conv;
  ASSERT_TRUE(conv.load_file(PAVONA_BUNDLE_DIR "/pinyin_freq.dat"));
  size_t listed = 0;
  for (size_t a = 0; a < heads; ++a) {
    const size_t at = 4 + 20 * a;
    const float unigram = std::bit_cast<float>(u32(at + 8));
    const size_t first = u32(at + 12);
    const size_t count = u32(at + 16);
    std::map<std::string, float> pairs;
    // emplace keeps the first of repeated names within a head's range.
    for (size_t k = first; k < first + count; ++k)
      pairs.emplace(name(records + 12 * k), std::bit_cast<float>(u32(records + 12 * k + 8)));
    listed += pairs.size();
    for (size_t b = 0; b < heads; ++b) {
      const std::string next = name(4 + 20 * b);
      const auto it = pairs.find(next);
      const double pair = it != pairs.end() ? it->second : DigitPinyinConverter::kFloor;
      const std::string chain = name(at) + "'" + next;
      // The expected value is computed in double from the stored floats, then narrowed to float,
      // and must match exactly.
      ASSERT_EQ(conv.get_pinyin_freq(chain), static_cast<float>(unigram * (pair / unigram)))
          << chain;
    }
  }
  // More than half of all ordered pairs must be listed, so the floor does not decide most
  // comparisons.
  EXPECT_GT(listed, heads * heads / 2);  // the file lists most pairs
}

TEST(DigitPinyinConverterTest, LoadFileKeepsTheFirstData) {
  TempDir dir;
  const std::string first = dir.write("first.dat", small_model().bytes());
  const std::string second = dir.write("second.dat", FreqImage().head("ni", 0.5f).bytes());
  DigitPinyinConverter conv;
  EXPECT_FALSE(conv.load_file((dir.path() / "missing.dat").c_str()));
  // The folder opens but yields no data.
  EXPECT_FALSE(conv.load_file(dir.path().c_str()));  // a folder is not a readable file
  EXPECT_FALSE(conv.load_file(nullptr));
  EXPECT_FALSE(conv.loaded());
  EXPECT_TRUE(conv.load_file(first.c_str()));
  // The second file is accepted, but the first data stay: ni is still 0.1, not 0.5.
  EXPECT_TRUE(conv.load_file(second.c_str()));
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni"), 0.1f);
  EXPECT_FALSE(conv.load_file((dir.path() / "missing.dat").c_str()));
  // A failed load_file after a good one leaves the data in place, unlike a refused load_buffer,
  // which clears them.
  EXPECT_TRUE(conv.loaded());
}

TEST(DigitPinyinConverterTest, ProcessWideInstance) {
  // get_instance returns one object each time, and get_single_pinyin answers from the syllable
  // table alone.
  EXPECT_EQ(&DigitPinyinConverter::get_instance(), &DigitPinyinConverter::get_instance());
  size_t count = 0;
  EXPECT_STREQ(DigitPinyinConverter::get_instance().get_single_pinyin("94", &count), "xi#yi#zi#");
}

}  // namespace
}  // namespace pavona::engine
