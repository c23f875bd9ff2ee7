#pragma once
// Cuts a run of pinyin letters into spelling ids with the spelling trie.

#include <cstdint>

#include "engine/spellingtrie.h"

namespace pavona::engine {

class SpellingParser {
 public:
  SpellingParser();

  static bool is_valid_to_parse(char ch) { return SpellingTrie::is_valid_spl_char(ch); }

  /// Parses str_len letters into at most max_size spelling ids. start_pos
  /// (may be null) receives the letter offset of every spelling plus the end
  /// of the last one, so it needs max_size + 1 entries. last_is_pre is set
  /// when the string ended on letters (the last spelling may still grow).
  /// Returns the number of ids.
  uint16_t splstr_to_idxs(const char* splstr, uint16_t str_len, uint16_t splidx[],
                          uint16_t start_pos[], uint16_t max_size, bool& last_is_pre);

  /// The one spelling id covering exactly the letters, or 0.
  uint16_t get_splid_by_str(const char* splstr, uint16_t str_len, bool* is_pre);

 private:
  const SpellingTrie* spl_trie_;
};

}  // namespace pavona::engine
