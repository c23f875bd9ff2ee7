#pragma once
// Phone-keypad digits (keys 2 to 9) to ranked pinyin spellings. One
// process-wide converter lives outside the decoder: its digit tree is built
// from a built-in syllable table, and its syllable frequencies come from
// "pinyin_freq.dat", loaded once on request. Not guarded: callers hold the
// engine lock.
//
// The pair frequencies are held as a table of floats, one row per syllable and
// one column per following syllable: nearly every pair is listed, so the table
// is less than half the file's records (which spell each following syllable
// out), and a conversion, which looks up pairs of syllables all over the file,
// keeps none of the file's pages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pavona::engine {

class FreqImageReader;

/// Built-in syllables, in the order in which syllables of equal digits are
/// listed: 413 full syllables and the bare initials b, c, d, f, m, n.
inline constexpr size_t kSyllableTableSize = 419;
/// Each entry is at most 6 letters, zero-padded to a 7-byte slot.
extern const char kSyllableTable[kSyllableTableSize][7];

/// The keypad key of a letter ('2' to '9'), or 0 for anything else.
char digit_of_letter(char letter);

/// One node per digit prefix of the table's syllables.
struct DigitTreeNode {
  static constexpr size_t kMaxSyllables = 6;
  static constexpr size_t kMaxLeading = 6;

  char digit = 0;  // key of the edge into this node; 0 for the root
  std::array<std::unique_ptr<DigitTreeNode>, 8> children;  // keys 2 to 9
  // Table entries whose whole key string ends here, in table order.
  std::array<const char*, kMaxSyllables> syllables{};
  uint8_t syllable_count = 0;
  // First letters of longer syllables passing through; kept for inspection.
  std::array<std::array<char, 6>, kMaxLeading> leading{};
  uint8_t leading_count = 0;

  /// Child for a key character, or nullptr (also for keys outside 2 to 9).
  const DigitTreeNode* child(char key) const;
};

/// A ranked spelling: syllables joined by "'".
struct CandidatePinyin {
  char pinyin[64];
  float freq;
  int32_t sep_count;
};

/// A spelling (syllables joined by "'") with the logarithm of its chain frequency.
struct RankedSpelling {
  std::string pinyin;
  double log_freq;
};

/// Head record of the frequency file: a syllable's unigram and its bigram range.
struct PinyinHead {
  char syllable[8];
  float unigram;
  uint32_t first_bigram;
  uint32_t bigram_count;
};

/// Record sizes in "pinyin_freq.dat" (little-endian, packed). A bigram record is the
/// following syllable (8 bytes, zero-padded) and the frequency of the pair.
inline constexpr size_t kHeadRecordBytes = 20;
inline constexpr size_t kBigramRecordBytes = 12;

/// Counts the apostrophes of text; records the positions of the first ones in
/// positions (when given) up to capacity.
size_t count_separator(std::string_view text, size_t* positions, size_t capacity);

/// Ranking of converted spellings: negative when a ranks before b. With 7 or
/// more separators on both sides fewer separators win; otherwise the higher
/// frequency wins. Not a strict weak ordering (cycles exist), so it is only
/// used with a sort that stays safe for any comparator.
int compare_candidate_pinyin(const CandidatePinyin& a, const CandidatePinyin& b);

class DigitPinyinConverter {
 public:
  static constexpr size_t kMaxCandidates = 80;
  static constexpr size_t kKeptPerPass = 40;
  static constexpr size_t kListingBytes = 100;
  static constexpr size_t kMaxSeparators = 10;
  static constexpr float kFloor = 1e-8f;
  /// Head records at most: pinyin has about 420 syllables, and the pair table
  /// grows with the square of their number.
  static constexpr size_t kMaxHeads = 1024;

  /// The process-wide converter.
  static DigitPinyinConverter& get_instance();

  /// Builds the digit tree; no frequency data yet. Tests make their own.
  DigitPinyinConverter();
  DigitPinyinConverter(const DigitPinyinConverter&) = delete;
  DigitPinyinConverter& operator=(const DigitPinyinConverter&) = delete;

  /// Loads the syllable frequency file the first time. False when the file
  /// cannot be opened or read or its data are rejected (then nothing is
  /// loaded); once loaded, later calls with a readable file answer true and
  /// keep the first data. Data are rejected when a count or range does not fit
  /// the file, there are more than kMaxHeads heads, a unigram is not positive and finite, a pair
  /// frequency is not finite or a pair names a following syllable that has no head record.
  bool load_file(const char* path);
  /// Replaces the frequency data with a file image. False, and no frequency
  /// data, when the image is rejected.
  bool load_buffer(const uint8_t* data, size_t length);
  bool loaded() const { return loaded_; }

  /// Ranked spellings of the digits, at most 80; answers their count.
  size_t convert(const char* digits);
  /// Record text, or nullptr when index is not below the count. With a
  /// destination, copies min(length, capacity) characters and a zero, so the
  /// destination needs capacity + 1 bytes.
  const char* get_pinyin(size_t index, char* dest, size_t capacity) const;
  /// Frequency of record index (0 when out of range).
  float get_freq(size_t index) const;
  size_t candidate_count() const { return count_; }

  /// Syllables that can begin the digits, each followed by "#", shorter ones
  /// first; falls back to the first key's initials. Owned by the converter
  /// until the next listing. nullptr for a null or empty string.
  const char* get_single_pinyin(const char* digits, size_t* count);

  /// Chain frequency of a spelling with "'" separators: unigram of the first
  /// syllable times the conditional bigram probabilities, floored at 1e-8.
  float get_pinyin_freq(std::string_view pinyin) const;

  /// The `n` likeliest spellings of the digits by their chain frequency in the log domain (each
  /// pair keeps its floor, a syllable without a record counts at the floor), likeliest first,
  /// each at most `max_letters` letters and separators long. Each digit position keeps the `n`
  /// likeliest beginnings that end there, so a spelling the pair frequencies rank high is never
  /// lost to shorter ones. Empty when no spelling covers the digits.
  std::vector<RankedSpelling> best_spellings(std::string_view digits, size_t n,
                                             size_t max_letters) const;

  const DigitTreeNode& root() const { return *root_; }

 private:
  static constexpr size_t kMaxListed = 64;

  // Syllables listable at digits[0..], into out; answers their number.
  size_t list_syllables(std::string_view digits,
                        std::array<std::string_view, kMaxListed>& out) const;
  const PinyinHead* find_head(std::string_view syllable) const;
  // P(next | head's syllable), with the floors of the chain frequency.
  double conditional(const PinyinHead* head, std::string_view next) const;
  bool add_candidate(const CandidatePinyin& record);
  void sort_candidates();
  void clear_frequency_data();
  // Loads the heads and fills the pair table from an image; false, and nothing loaded, when
  // the image is rejected.
  bool load_image(FreqImageReader& image);

  std::unique_ptr<DigitTreeNode> root_;
  std::array<CandidatePinyin, kMaxCandidates> candidates_{};
  size_t count_ = 0;
  std::vector<PinyinHead> heads_;
  // Row: the head's index in heads_; column: the following syllable's. NaN where the
  // file lists no such pair (a listed frequency is finite).
  std::vector<float> pair_freqs_;
  bool loaded_ = false;
  char listing_[kListingBytes] = {};
};

}  // namespace pavona::engine
