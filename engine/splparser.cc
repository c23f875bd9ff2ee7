/*
 * Splits pinyin letters into spelling ids by walking the shared spelling trie greedily.
 * splstr_to_idxs follows sons letter by letter and emits the reached node's id when a letter
 * cannot continue or a separator comes. get_splid_by_str uses it to accept a string only when the
 * string is exactly one spelling.
 */
#include "engine/splparser.h"

namespace pavona::engine {

namespace {

// Input letters are upper-cased, but the trie stores the second letter of Ch, Sh and Zh as a
// lower-case h, so 'H' also matches that son.
const SpellingNode* find_son(const SpellingNode* node, char ch) {
  const char upper = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  for (uint16_t i = 0; i < node->num_of_son; ++i) {
    const SpellingNode* son = node->first_son + i;
    if (son->char_this_node == upper || (son->char_this_node == 'h' && upper == 'H')) return son;
  }
  return nullptr;
}

}  // namespace

SpellingParser::SpellingParser() : spl_trie_(&SpellingTrie::get_cpinstance()) {}

// Example with a trie holding BAO and AN: "bao'an" gives two ids, start_pos 0, 4 and 6, and
// last_is_pre true. Early returns leave last_is_pre as the caller set it.
uint16_t SpellingParser::splstr_to_idxs(const char* splstr, uint16_t str_len, uint16_t splidx[],
                                        uint16_t start_pos[], uint16_t max_size,
                                        bool& last_is_pre) {
  if (splstr == nullptr || splidx == nullptr || max_size == 0 || str_len == 0) return 0;
  if (!is_valid_to_parse(splstr[0])) return 0;
  const SpellingNode* root = spl_trie_->get_root();
  if (root == nullptr) return 0;

  last_is_pre = false;
  const SpellingNode* node_this = root;
  uint16_t str_pos = 0;
  uint16_t idx_num = 0;
  if (start_pos != nullptr) start_pos[0] = 0;
  bool last_is_splitter = false;

  while (str_pos < str_len) {
    const char char_this = splstr[str_pos];
    if (!is_valid_to_parse(char_this)) {
      uint16_t id_this = node_this->spelling_idx;
      if (spl_trie_->if_valid_id_update(&id_this)) {
        splidx[idx_num++] = id_this;
        ++str_pos;
        if (start_pos != nullptr) start_pos[idx_num] = str_pos;
        if (idx_num >= max_size) return idx_num;
        node_this = root;
        last_is_splitter = true;
        continue;
      }
      if (!last_is_splitter) return idx_num;
      // A repeated separator only moves the next start behind it.
      ++str_pos;
      if (start_pos != nullptr) start_pos[idx_num] = str_pos;
      continue;
    }

    last_is_splitter = false;
    // A letter without a first-level node (i, u, v) begins no spelling.
    const SpellingNode* found_son =
        str_pos == 0 ? spl_trie_->get_level1_node(char_this) : find_son(node_this, char_this);
    if (found_son == nullptr && str_pos == 0) return 0;

    if (found_son != nullptr) {
      node_this = found_son;
      ++str_pos;
      continue;
    }
    // The current spelling ends here; parse this letter again from the root.
    uint16_t id_this = node_this->spelling_idx;
    // A letter with no son even at the root meets the root's id 0 here, which fails validation and
    // ends the parse with the ids found so far.
    if (!spl_trie_->if_valid_id_update(&id_this)) return idx_num;
    splidx[idx_num++] = id_this;
    if (start_pos != nullptr) start_pos[idx_num] = str_pos;
    if (idx_num >= max_size) return idx_num;
    node_this = root;
  }

  uint16_t id_this = node_this->spelling_idx;
  if (spl_trie_->if_valid_id_update(&id_this)) {
    splidx[idx_num++] = id_this;
    if (start_pos != nullptr) start_pos[idx_num] = str_pos;
  }
  last_is_pre = !last_is_splitter;
  return idx_num;
}

uint16_t SpellingParser::get_splid_by_str(const char* splstr, uint16_t str_len, bool* is_pre) {
  if (is_pre == nullptr) return 0;
  uint16_t splidx[2];
  uint16_t start_pos[3];
  bool last_is_pre = false;
  const uint16_t num = splstr_to_idxs(splstr, str_len, splidx, start_pos, 2, last_is_pre);
  *is_pre = last_is_pre;
  // start_pos[1] equals str_len only when the single id reaches the end. So "bao" passes, and
  // "bao'" passes too with *is_pre false, while "baoa" yields two ids and gives 0.
  if (num != 1 || start_pos[1] != str_len) return 0;
  return splidx[0];
}

}  // namespace pavona::engine
