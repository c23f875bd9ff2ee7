#pragma once
// The system dictionary's lemmas as text, grouped by length; a lemma's id
// follows from its place. Also the index of the readings of every character.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/dictdef.h"
#include "engine/dictfile.h"
#include "engine/spellingtrie.h"

namespace pavona::engine {

/// One reading of an indexed character: half id (bits 0-4), full id (5-15).
struct SpellingId {
  uint16_t half_splid : 5;
  uint16_t full_splid : 11;
};

class DictList {
 public:
  DictList();
  ~DictList();

  DictList(const DictList&) = delete;
  DictList& operator=(const DictList&) = delete;

  /// Reads the lemma list section at the file's position. Every count and
  /// offset is checked against the file and the spelling trie.
  bool load_list(FILE* fp);
  bool load_list(DictFileReader& reader);

  /// Copies the lemma's text and a terminator; returns its length, 0 when the
  /// id is unknown or the buffer has no room for the text and terminator.
  uint16_t get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max);

  /// The id of a lemma with exactly this text (1 to 8 units), or 0.
  LemmaIdType get_lemma_id(const char16_t* str, uint16_t str_len);

  /// Full spelling ids of a character (restricted by a half id unless it is
  /// 0). The capacity keeps one spare place. 0 for an unindexed character.
  uint16_t get_splids_for_hanzi(char16_t hanzi, uint16_t half_splid, uint16_t* splids,
                                uint16_t max_splids);

  /// Lemmas that continue the preceding 1 to 7 characters.
  size_t predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                 size_t npre_max, size_t b4_used);

  /// Ids of the lemmas: [start id of length 1, one past the last id).
  LemmaIdType get_start_id(size_t len_index) const { return start_id_[len_index]; }
  size_t get_scis_num() const { return scis_num_; }

 private:
  void free_resource();
  // The character search: first index entry with this character, or -1.
  long find_hanzi(char16_t hanzi) const;
  bool validate() const;

  // One unit of lemma text where it lies in the file, at any alignment.
  struct [[gnu::packed]] TextUnit {
    char16_t value;
  };
  // Compares n units; with `to_zero` a zero unit ends both texts, as in utf16_strncmp.
  static int compare_text(const TextUnit* a, const TextUnit* b, size_t n);
  static int compare_text(const TextUnit* a, const char16_t* b, size_t n, bool to_zero = false);

  bool initialized_ = false;
  const SpellingTrie* spl_trie_;
  size_t scis_num_ = 0;
  DictArray<char16_t> scis_hz_;
  std::vector<SpellingId> scis_splid_;
  DictArray<TextUnit> buf_;  // the lemma texts, used where they lie in the file
  uint32_t start_pos_[kMaxLemmaSize + 1] = {};
  uint32_t start_id_[kMaxLemmaSize + 1] = {};
};

}  // namespace pavona::engine
