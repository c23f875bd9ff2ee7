#pragma once
// A small open-addressing table of spelling texts with frequencies. The
// dictionary builder fills it and arranges it into the sorted, scored records
// of the spelling section; the spelling trie uses it to number the finals.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pavona::engine {

/// Smallest number >= n without a divisor in [2, sqrt(n)].
size_t get_odd_next(size_t value);

/// Orders raw records by text with empty texts last (for qsort-style sorts).
int compare_raw_spl_eb(const void* p1, const void* p2);

class SpellingTable {
 public:
  static constexpr size_t kMaxPureSplSize = 7;  // text bytes kept per raw record

  SpellingTable() = default;

  /// pure_spl_size: longest text; spl_max_num: room; need_score: write a
  /// score byte after each text when arranging.
  bool init_table(size_t pure_spl_size, size_t spl_max_num, bool need_score);

  /// Adds freq to the text's total; a text longer than a record holds is cut
  /// to fit (and then counts as its cut form). Refused when frozen, full,
  /// null or empty, and for "HM", "HNG" and "NG".
  bool put_spelling(const char* spelling_str, double spl_count);

  /// Whether the text is stored.
  bool contain(const char* spelling_str) const;

  /// Sorts the texts and freezes the table. Returns count records of
  /// item_size bytes each (text, zero padding, score byte when scores are
  /// wanted); the array stays owned by the table. Null when the table is empty.
  const char* arrange(size_t* item_size, size_t* spl_num);

  float get_score_amplifier() const { return score_amplifier_; }
  unsigned char get_average_score() const { return average_score_; }

 private:
  struct RawSpelling {
    char str[kMaxPureSplSize + 1];
    double freq;
  };

  /// Characters of a text that a record keeps (before its terminator).
  size_t stored_length() const;
  size_t get_hash_pos(const char* spelling_str) const;
  size_t hash_pos_next(size_t hash_pos) const;
  bool str_equal(const char* stored, const char* spelling_str) const;

  bool need_score_ = false;
  size_t spelling_max_num_ = 0;
  std::vector<RawSpelling> raw_spellings_;
  std::vector<char> spelling_buf_;
  size_t spelling_size_ = 0;  // record size of the arranged output
  size_t spelling_num_ = 0;
  double total_freq_ = 0;
  float score_amplifier_ = 0;
  unsigned char average_score_ = 0;
  bool frozen_ = true;  // nothing is accepted before init_table
};

}  // namespace pavona::engine
