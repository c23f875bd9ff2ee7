/*
 * Tests the pinyin frequency builder end to end. Lexicon text is read with readLexicon and turned
 * into a byte image by buildPinyinFreq. The image is then checked two ways: decoded by hand with
 * the little-endian helpers below, and loaded into the engine's DigitPinyinConverter. Other tests
 * check that the output is byte-for-byte repeatable, how bad lexicon lines are reported, and that
 * empty input gives an empty image.
 */
#include <bit>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/digitpinyinconv.h"
#include "tools/pinyinfreq/PinyinFreqBuilder.h"

namespace pavona::tools {
namespace {

// Parses fixture text that must be valid: any reported error fails the calling test, but the
// entries are still returned.
std::vector<LexiconEntry> lexicon(const std::string& text) {
  std::istringstream in(text);
  LexiconReadResult result = readLexicon(in);
  EXPECT_EQ(result.error, "");
  return result.entries;
}

// Little-endian: the byte at `at` is lowest, so bytes 01 02 00 00 give 0x0201 = 513.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
// Reads the same four bytes as the bit pattern of a float.
float f32(const std::vector<uint8_t>& b, size_t at) { return std::bit_cast<float>(u32(b, at)); }
// A name field is 8 bytes, padded with NULs; strnlen stops at 8, so a name filling the whole field
// needs no terminator.
std::string name(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]),
                     strnlen(reinterpret_cast<const char*>(&b[at]), 8));
}

// Each head's first and count select a slice of bigrams.
struct Parsed {
  struct Head {
    std::string syllable;
    float unigram;
    uint32_t first, count;
  };
  std::vector<Head> heads;
  std::vector<std::pair<std::string, float>> bigrams;
};

// The image layout is: a u32 head count h; h records of 20 bytes (name, then unigram at +8, first
// at +12, count at +16); a u32 bigram count n; and n records of 12 bytes (name, then weight at
// +8). With h = 2 the bigram count sits at 4 + 40 = 44. The size check rejects any trailing bytes.
Parsed parse(const std::vector<uint8_t>& b) {
  Parsed p;
  const uint32_t h = u32(b, 0);
  for (uint32_t i = 0; i < h; ++i) {
    const size_t at = 4 + 20 * size_t{i};
    p.heads.push_back({name(b, at), f32(b, at + 8), u32(b, at + 12), u32(b, at + 16)});
  }
  const size_t bigrams_at = 4 + 20 * size_t{h};
  const uint32_t n = u32(b, bigrams_at);
  EXPECT_EQ(b.size(), bigrams_at + 4 + 12 * size_t{n});
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = bigrams_at + 4 + 12 * size_t{i};
    p.bigrams.emplace_back(name(b, at), f32(b, at + 8));
  }
  return p;
}

// 你好 ni'hao 10, 你 ni 5, 好 hao 3: 18 words, 28 syllables.
const char* const kFixture =
    "你好\tni'hao\t10\n"
    "你\tni\t5\n"
    "# comment\n"
    "\n"
    "好\thao\t3\n";

// Heads must be strictly ascending and exactly the engine's syllable table, so syllables the
// lexicon never used still appear.
TEST(PinyinFreqBuilderTest, FileIsWellFormedAndCoversTheTable) {
  const std::vector<uint8_t> image = buildPinyinFreq(lexicon(kFixture));
  ASSERT_FALSE(image.empty());
  const Parsed p = parse(image);

  std::set<std::string> table(std::begin(engine::kSyllableTable), std::end(engine::kSyllableTable));
  std::set<std::string> heads;
  double sum = 0;
  uint32_t next_first = 0;
  for (size_t i = 0; i < p.heads.size(); ++i) {
    const auto& head = p.heads[i];
    SCOPED_TRACE(head.syllable);
    heads.insert(head.syllable);
    if (i > 0) {
      EXPECT_LT(p.heads[i - 1].syllable, head.syllable);
    }
    EXPECT_GT(head.unigram, 0.0f);
    sum += head.unigram;
    // Each head's slice starts where the previous one ended.
    EXPECT_EQ(head.first, next_first);  // contiguous, in head order
    next_first += head.count;
    double pairs = 0;
    for (uint32_t k = head.first; k < head.first + head.count; ++k) {
      if (k > head.first) {
        EXPECT_LT(p.bigrams[k - 1].first, p.bigrams[k].first);
      }
      EXPECT_GT(p.bigrams[k].second, kPairFloor);
      pairs += p.bigrams[k].second;
    }
    // A head's pair weights may not exceed its unigram; the 0.01% margin absorbs float rounding.
    EXPECT_LE(pairs, head.unigram * 1.0001);
  }
  // Together the slices cover every bigram record.
  EXPECT_EQ(next_first, p.bigrams.size());
  EXPECT_EQ(heads, table);
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(PinyinFreqBuilderTest, PairsInsideAndAcrossWords) {
  const std::vector<uint8_t> image = buildPinyinFreq(lexicon(kFixture));
  engine::DigitPinyinConverter conv;
  ASSERT_TRUE(conv.load_buffer(image.data(), image.size()));
  // Unigrams are word-initial shares with the smoothing count for each of the
  // table's syllables: ni starts 15 of the 18 words, hao 3.
  const double f = kFloorCount;
  // Each of the 18 words starts once, and every table syllable adds the floor count.
  const double starts = 18 + f * engine::kSyllableTableSize;
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni"), (15 + f) / starts);
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("hao"), (3 + f) / starts);
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("a"), f / starts);
  // ni'hao: 10 inside 你好, plus 5 word-final ni times 3 word-initial hao over
  // 18 words at the cross-word weight, out of ni's 10 + 5 followers.
  const double w = kCrossWordWeight;
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'hao"),
                  (15 + f) / starts * (10 + w * 5.0 * 3 / 18) / (10 + w * 5.0));
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'ni"),
                  (15 + f) / starts * (w * 5.0 * 15 / 18) / (10 + w * 5.0));
  // hao always ends its word, so it is followed as words start: ni 15 of 18.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("hao'ni"), (3 + f) / starts * 15 / 18);
  // Pairs never seen get the converter's floor.
  EXPECT_FLOAT_EQ(conv.get_pinyin_freq("ni'a"), 1e-8f);
  // The loaded image must let a digit-string conversion produce at least one candidate.
  ASSERT_GT(conv.convert("64426"), 0u);
}

TEST(PinyinFreqBuilderTest, SameInputSameBytes) {
  const std::string text = std::string(kFixture) + "中国\tzhong'guo\t7\n国\tguo\t2\n";
  EXPECT_EQ(buildPinyinFreq(lexicon(text)), buildPinyinFreq(lexicon(text)));
}

// A malformed line makes readLexicon return an error naming its 1-based line and no entries, even
// after valid lines. Lines it cannot use, such as an unknown syllable or an empty syllable between
// apostrophes, are only counted as skipped. CRLF line ends are accepted.
TEST(PinyinFreqBuilderTest, ReadingTheLexicon) {
  struct Case {
    const char* text;
    size_t entries;
    size_t skipped;
    const char* error;
  };
  const Case cases[] = {
      {"你\tni\t5\r\n好\thao\t3\n", 2, 0, ""},
      {"嗯\tng\t5\n你\tni\t5\n", 1, 1, ""},  // ng is not a table syllable
      {"你好\tni''hao\t5\n", 0, 1, ""},
      {"你\tni\n", 0, 0, "line 1: expected word, syllables and count"},
      {"你\tni\t5\n好\thao\tmany\n", 0, 0, "line 2: expected word, syllables and count"},
      {"你\tni\t-1\n", 0, 0, "line 1: expected word, syllables and count"},
      {"你\t\t3\n", 0, 0, "line 1: expected word, syllables and count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    const LexiconReadResult result = readLexicon(in);
    EXPECT_EQ(result.entries.size(), c.entries);
    EXPECT_EQ(result.skipped, c.skipped);
    EXPECT_EQ(result.error, c.error);
  }
}

// Both an empty lexicon and one whose only count is zero give no image.
TEST(PinyinFreqBuilderTest, EmptyLexiconGivesNoFile) {
  EXPECT_TRUE(buildPinyinFreq({}).empty());
  EXPECT_TRUE(buildPinyinFreq(lexicon("你\tni\t0\n")).empty());
}

}  // namespace
}  // namespace pavona::tools
