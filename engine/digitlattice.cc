// The sentence of a digit search: one lattice over the digits, whose nodes are the syllables each
// run of digits may spell, as the letters' lattice holds the spellings of a letter string. The
// path search chooses spelling and words together on the words' psb plus a small cost of each
// word's spelling, so a likely spelling of rare words and a rarer spelling of a common word, or
// a sentence of single characters and a word that spells all the digits, compete on one score.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include <strings.h>

#include "engine/dicttrie.h"
#include "engine/digitpinyinconv.h"
#include "engine/matrixsearch.h"
#include "engine/spellingtrie.h"
#include "engine/splparser.h"

namespace pavona::engine {

namespace {

bool is_key_digit(char ch) { return ch >= '2' && ch <= '9'; }

// Letters of a syllable's initial (zh, ch, sh or one consonant); 0 for a vowel.
size_t initial_letters(const char* syllable) {
  if (std::strchr("aeo", syllable[0]) != nullptr) return 0;
  return std::strchr("zcs", syllable[0]) != nullptr && syllable[1] == 'h' ? 2 : 1;
}

// Weight of a word's spelling cost (-kPsbScale * ln of its syllables' chain frequency) beside
// its psb. The words' counts already hold most of what the syllable counts say; a small share
// of the spelling's own likelihood still settles words of close psb that the digits spell
// differently (chosen on the development sets: 0.1 to 0.3 gain sentences, 0.15 the most without
// losing keypad words; from 0.6 on it loses both).
constexpr double kSpellingWeight = 0.15;

// Collects the syllables below node (their keys longer than the run that reached it).
void syllables_below(const DigitTreeNode& node, std::vector<const char*>& out) {
  for (const auto& child : node.children) {
    if (child == nullptr) continue;
    for (size_t i = 0; i < child->syllable_count; ++i) out.push_back(child->syllables[i]);
    syllables_below(*child, out);
  }
}

// Spellings of up to this many syllables keep their cost once worked out, by their syllable
// ids packed into one key (an id is never 0, so the key also tells the count); a limit keeps
// the table small however long the keyboard runs.
constexpr size_t kCachedSyllables = 4;
constexpr size_t kCachedSpellings = 20000;

}  // namespace

float MatrixSearch::digit_spelling_cost(const uint16_t* splids, size_t count) {
  const DigitPinyinConverter& conv = DigitPinyinConverter::get_instance();
  if (!conv.loaded() || count == 0) return 0;
  uint64_t key = 0;
  if (count <= kCachedSyllables) {
    for (size_t k = 0; k < count; ++k) key = key << 16 | splids[k];
    if (const auto it = spelling_costs_.find(key); it != spelling_costs_.end()) return it->second;
  }
  std::string pinyin;
  for (size_t k = 0; k < count; ++k) {
    const char* syllable = spl_trie_->get_spelling_str(splids[k]);
    if (syllable == nullptr) return 0;
    if (k > 0) pinyin += '\'';
    // The trie writes its spellings in capitals; the syllable counts are kept in lower case.
    for (const char* ch = syllable; *ch != '\0'; ++ch) {
      pinyin += *ch >= 'A' && *ch <= 'Z' ? static_cast<char>(*ch - 'A' + 'a') : *ch;
    }
  }
  const double freq = std::max(conv.get_pinyin_freq(pinyin), DigitPinyinConverter::kFloor);
  const auto cost = static_cast<float>(kSpellingWeight * -kPsbScale * std::log(freq));
  if (count <= kCachedSyllables) {
    if (spelling_costs_.size() >= kCachedSpellings) spelling_costs_.clear();
    spelling_costs_.emplace(key, cost);
  }
  return cost;
}

bool MatrixSearch::add_char_digit(bool last) {
  const size_t n = pys_decoded_len_;
  const DigitTreeNode& root = DigitPinyinConverter::get_instance().root();
  for (size_t len = 1; len <= kMaxSyllableDigits && len <= n; ++len) {
    const size_t start = n - len;
    if (!is_key_digit(pys_[start])) break;
    const LatticeRow& start_row = matrix_[start];
    if (start_row.mtrx_nd_num == 0 && start_row.dmi_num == 0) continue;
    const DigitTreeNode* node = &root;
    for (size_t k = start; k < n && node != nullptr; ++k) node = node->child(pys_[k]);
    if (node == nullptr) continue;
    for (size_t i = 0; i < node->syllable_count; ++i) {
      extend_digit_syllable(start, node->syllables[i], false);
    }
    if (!last) continue;
    // A syllable begun at the last digits is typed as far as its initial: the letters' lattice,
    // which decodes the chosen spelling, reads a lone initial and no other part of a syllable.
    std::vector<const char*> longer;
    syllables_below(*node, longer);
    for (const char* syllable : longer) {
      if (initial_letters(syllable) == len) extend_digit_syllable(start, syllable, true);
    }
  }
  mtrx_nd_pool_used_ += matrix_[n].mtrx_nd_num;
  // A row inside a syllable reaches nothing of its own; the rows after it reach past it.
  return !last || matrix_[n].mtrx_nd_num > 0;
}

void MatrixSearch::extend_digit_syllable(size_t start, const char* syllable, bool partial) {
  const size_t n = pys_decoded_len_;
  bool is_pre = false;
  const auto letters = static_cast<uint16_t>(std::strlen(syllable));
  const uint16_t splid = spl_parser_->get_splid_by_str(syllable, letters, &is_pre);
  if (splid == 0) return;

  DictExtPara* dep = &dep_;
  dep->splid_end_split = false;
  dep->ext_len = static_cast<uint16_t>(n - start);
  if (spl_trie_->is_full_id(splid)) {
    dep->id_start = splid;
    dep->id_num = 1;
  } else if (spl_trie_->is_half_id_yunmu(splid)) {
    // A lone a, e or o is kept by the trie as a half spelling that also stands for the
    // syllables it begins (e for er, en ...). Its digits spell the vowel alone: only that
    // syllable's words may take them, or 巴尔干 would pass for 223426.
    uint16_t first = 0;
    const uint16_t count = spl_trie_->half_to_full(splid, &first);
    dep->id_num = 0;
    for (uint16_t id = first; id < first + count; ++id) {
      const char* spelling = spl_trie_->get_spelling_str(id);
      if (spelling != nullptr && strcasecmp(spelling, syllable) == 0) {
        dep->id_start = id;
        dep->id_num = 1;
        break;
      }
    }
    if (dep->id_num == 0) return;
  } else {
    return;
  }
  const LatticeRow& start_row = matrix_[start];
  // A partial syllable ends the digits: it starts a word of its own, never continues one.
  const size_t dmi_count = partial ? 0 : start_row.dmi_num;
  for (size_t i = 0; i <= dmi_count; ++i) {
    const bool from_record = i < dmi_count;
    const PoolPosType dmi_pos =
        from_record ? static_cast<PoolPosType>(start_row.dmi_pos + i) : kNoPoolPos;
    const DictMatchInfo* dmi = from_record ? &dmi_pool_[dmi_pos] : nullptr;
    if (dmi != nullptr) {
      if (dmi->splstr_len > start || dmi->c_phrase || dmi->dict_level >= kMaxLemmaSize) continue;
      const size_t level = dmi->dict_level;
      if (!chain_spellings(dmi, dep)) continue;
      dep->splids[level] = splid;
      dep->splids_extended = static_cast<uint16_t>(level);
    } else {
      if (start_row.mtrx_nd_num == 0) continue;
      dep->splids[0] = splid;
      dep->splids_extended = 0;
    }

    const size_t new_dmi = dmi_pool_used_;
    if (extend_dmi(dep, dmi_pos) == 0) continue;
    LatticeRow& row = matrix_[n];
    row.dmi_num = row.dmi_num + 1;
    row.dmi_has_full_id = 1;
    if (lpi_total_ == 0) continue;
    const size_t lemma_start = dmi != nullptr ? start - dmi->splstr_len : start;
    const size_t syllables = dmi != nullptr ? dmi->dict_level + 1u : 1u;
    // A path costs the sum of its words' psb, so the row's best node is the only one a best
    // path goes through (the rows are kept best first).
    const LatticeRow& from_row = matrix_[lemma_start];
    if (from_row.mtrx_nd_num > 0) {
      extend_mtrx_nd(&mtrx_nd_pool_[from_row.mtrx_nd_pos], lpi_items_.data(), lpi_total_,
                     static_cast<PoolPosType>(new_dmi), n,
                     digit_spelling_cost(dep->splids, syllables));
    }
  }
}

std::string MatrixSearch::decode_digit_lattice(const char* fixed_pinyin, size_t fixed_len,
                                               const char* digits) {
  const size_t digit_len = std::strlen(digits);
  const size_t total = fixed_len + (fixed_len > 0 ? 1 : 0) + digit_len;
  if (digit_len == 0 || total > kMaxPinyinLetters) return {};
  reset_search0();
  std::string typed(fixed_pinyin, fixed_len);
  if (fixed_len > 0) typed += '\'';
  typed += digits;
  std::memcpy(pys_, typed.data(), typed.size());
  pys_[typed.size()] = '\0';
  digit_lattice_ = true;
  bool whole = true;
  for (size_t pos = 0; pos < typed.size() && whole; ++pos) whole = add_char(pys_[pos]);
  digit_lattice_ = false;
  MatrixNode* node = whole ? best_node_of_last_row() : nullptr;

  // The path's syllables, last first, each with the digits it took.
  std::vector<std::pair<std::string, size_t>> syllables;
  for (; node != nullptr && node->from != nullptr; node = node->from) {
    PoolPosType dmi_pos = node->dmi_fr;
    while (dmi_pos != kNoPoolPos && dmi_pos < dmi_pool_used_) {
      const DictMatchInfo& dmi = dmi_pool_[dmi_pos];
      const size_t before = dmi.dmi_fr != kNoPoolPos && dmi.dmi_fr < dmi_pool_used_
                                ? dmi_pool_[dmi.dmi_fr].splstr_len
                                : 0;
      const size_t taken = dmi.splstr_len - before;
      const char* str = spl_trie_->get_spelling_str(dmi.spl_id);
      syllables.emplace_back(str != nullptr ? str : "", taken);
      dmi_pos = dmi.dmi_fr;
    }
  }
  std::string spelling;
  for (auto it = syllables.rbegin(); it != syllables.rend(); ++it) {
    if (!spelling.empty()) spelling += '\'';
    spelling += it->first.substr(0, it->second);
  }
  // The trie writes its spellings in capitals; typed pinyin is lower case.
  for (char& ch : spelling) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  reset_search0();
  if (spelling.size() > kMaxPinyinLetters) return {};
  return spelling;
}

}  // namespace pavona::engine
