#pragma once
// The process-wide trie of spelling texts: numbers every full spelling
// (full id = 30 + position in byte order) and knows the half ids, one per
// initial letter and per Ch/Sh/Zh, that stand for all spellings beginning
// with them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/dictdef.h"
#include "engine/dictfile.h"

namespace pavona::engine {

struct SpellingNode {
  SpellingNode* first_son;  // children are stored consecutively
  uint16_t spelling_idx : 11;
  uint16_t num_of_son : 5;
  char char_this_node;
  unsigned char score;  // lowest score in the subtree
};

/// Byte order of two spelling records (their texts).
int compare_spl(const void* p1, const void* p2);

class SpellingTrie {
 public:
  /// The letter behind each half id 0..29; 'c', 's', 'z' stand for Ch, Sh, Zh.
  static constexpr char kHalfId2Sc[] = "0ABCcDEFGHIJKLMNOPQRSsTUVWXYZz";
  static constexpr uint16_t kHalfIdCh = 4;
  static constexpr uint16_t kHalfIdSh = 21;
  static constexpr uint16_t kHalfIdZh = 29;

  static SpellingTrie& get_instance();
  static const SpellingTrie& get_cpinstance();

  SpellingTrie(const SpellingTrie&) = delete;
  SpellingTrie& operator=(const SpellingTrie&) = delete;
  ~SpellingTrie();

  /// Reads the spelling section at the file's position and builds the trie.
  /// A short, oversized or malformed section leaves the previous trie alone.
  bool load_spl_trie(FILE* fp);
  bool load_spl_trie(DictFileReader& reader);

  /// Builds the trie from item_num records of item_size bytes (text, zero
  /// padding, score in the last byte). The records are copied.
  bool construct(const char* spelling_arr, size_t item_size, size_t item_num, float score_amplifier,
                 unsigned char average_score);

  size_t get_spelling_num() const { return spelling_num_; }
  float get_score_amplifier() const { return score_amplifier_; }
  unsigned char get_average_score() const { return average_score_; }

  static bool is_half_id(uint16_t splid) { return splid > 0 && splid <= kHalfSpellingIdNum; }
  bool is_full_id(uint16_t splid) const {
    return splid >= kFullSplIdStart && splid < kFullSplIdStart + spelling_num_;
  }
  static bool is_half_id_yunmu(uint16_t splid);

  /// Number of full ids the half id stands for (0 for other ids or before
  /// loading); the first of them goes to spl_id_start.
  uint16_t half_to_full(uint16_t half_id, uint16_t* spl_id_start) const;
  /// The half id of a full id, 0 when unknown.
  uint16_t full_to_half(uint16_t full_id) const;
  bool half_full_compatible(uint16_t half_id, uint16_t full_id) const;

  /// Validity of an id produced by the parser; may replace a half id of a
  /// final by the first full id of its range.
  bool if_valid_id_update(uint16_t* splid) const;

  /// Text of a spelling in a shared buffer, valid until the next call; ""
  /// for an unknown id.
  const char* get_spelling_str(uint16_t splid) const;
  /// The same as UTF-16 units.
  const char16_t* get_spelling_str16(uint16_t splid) const;

  /// The part of a spelling text behind its initial (Ch/Sh/Zh included).
  static const char* get_ym_str(const char* spl_str);
  /// 1-based position of a final in the finals table, 0 when absent.
  size_t get_ym_id(const char* ym_str) const;
  /// Final id of a spelling id (0 for none and for half ids).
  uint8_t get_ym_id_of(uint16_t splid) const;

  /// Root of the trie, null before loading.
  const SpellingNode* get_root() const { return root_; }
  /// First-level node of an upper-case letter, null when there is none.
  const SpellingNode* get_level1_node(char upper) const;

  static bool is_valid_spl_char(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  }
  static bool is_szm_char(char ch);     // letter is an initial (shengmu)
  static bool is_yunmu_char(char ch);   // letter is a final on its own (A, E, O)
  static bool szm_is_enabled(char ch);  // letter may stand alone

 private:
  SpellingTrie();

  void free_son_trie();
  SpellingNode* construct_spellings_subset(size_t item_start, size_t item_end, size_t level,
                                           SpellingNode* parent);
  bool build_f2h();
  bool build_ym_info();

  // The sorted records as loaded.
  std::vector<char> spelling_buf_;
  size_t spelling_size_ = 0;
  size_t spelling_num_ = 0;
  float score_amplifier_ = 0;
  unsigned char average_score_ = 0;

  std::vector<uint8_t> spl_ym_ids_;  // final id per spelling id
  std::vector<char> ym_buf_;
  size_t ym_size_ = 0;
  size_t ym_num_ = 0;

  mutable std::vector<char> splstr_queried_;
  mutable std::vector<char16_t> splstr16_queried_;

  SpellingNode* root_ = nullptr;
  SpellingNode* dumb_node_ = nullptr;
  SpellingNode* splitter_node_ = nullptr;
  SpellingNode* level1_sons_[26] = {};
  std::vector<std::unique_ptr<SpellingNode[]>> node_blocks_;  // owns every child array

  uint16_t h2f_start_[kHalfSpellingIdNum + 1] = {};
  uint16_t h2f_num_[kHalfSpellingIdNum + 1] = {};
  std::vector<uint16_t> f2h_;  // half id per full id (index: full id - 30)
  size_t node_num_ = 0;
};

}  // namespace pavona::engine
