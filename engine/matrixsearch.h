#pragma once
// The decoder: typed pinyin, one letter at a time, becomes a lattice of
// lemma paths over the system and user dictionaries. The best path is the
// whole-sentence candidate; the lemmas that start at the first unfixed
// spelling are the others. Choosing fixes spellings, and a completed
// sentence that the user corrected teaches the user dictionary.
//
// Not thread-safe: the im_* interface serialises every call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/atomdictbase.h"
#include "engine/dictdef.h"
#include "engine/digitpinyinconv.h"
#include "engine/im.h"
#include "engine/sortsearch.h"

namespace pavona::engine {

class DictTrie;
class SpellingParser;
class SpellingTrie;

inline constexpr size_t kMaxRowNum = 40;  // lattice rows; row k ends after letter k
inline constexpr size_t kMaxPinyinLetters = kMaxRowNum - 1;
inline constexpr size_t kMtrxNdPoolSize = 300;
inline constexpr size_t kMaxNodeARow = 7;
inline constexpr size_t kDmiPoolSize = 6000;  // the digit lattice needs many
inline constexpr size_t kMaxLmaPsbItems = 4000;
inline constexpr size_t kMaxDecodedSpellings = 9;
inline constexpr size_t kMaxSplLettersTried = 7;
inline constexpr size_t kMaxNodesFromStart = 7;
inline constexpr float kPruneDistance = 8000;
inline constexpr PoolPosType kNoPoolPos = 0xffff;
// A lemma's psb is -kPsbScale * ln(probability).
inline constexpr double kPsbScale = 800.0;

// Nine-key road.
inline constexpr size_t kMaxNineKeySlots = 20;
inline constexpr size_t kMaxNineKeyPinyin = 40;  // letters of one slot string
inline constexpr size_t kNineKeyListSize = 9450;
inline constexpr size_t kNineKeyKept = 510;
inline constexpr size_t kNineKeyPoolSize = 1020;
inline constexpr size_t kOneKeyItemsPerLetter = 251;
// Keys of the longest syllable (zhuang).
inline constexpr size_t kMaxSyllableDigits = 6;
// A digit search also lists the words that spell the first two to four syllables of its first
// candidate alone (words of up to four syllables are nearly all of the dictionary's): the
// likeliest spellings of all the digits rarely begin with them. The words of a few
// compositions' worth of such beginnings are kept, and room for their spellings.
inline constexpr size_t kFirstSpellingSyllables = 4;
inline constexpr size_t kFirstSpellingsKept = 64;
inline constexpr size_t kFirstSpellingSlots = 64;
inline constexpr int kMatchWhole = 41;   // keys equal the lemma's keys
inline constexpr int kMatchPrefix = 42;  // keys are a proper prefix of the lemma's

struct MatrixNode {
  LemmaIdType id;      // 0 for the start node
  float score;         // summed psb of the path up to here
  MatrixNode* from;    // null for the start node
  PoolPosType dmi_fr;  // match record that produced it, kNoPoolPos for none
  uint16_t step;       // row where the node ends
};

struct LatticeRow {
  PoolPosType mtrx_nd_pos;
  PoolPosType dmi_pos;
  uint16_t mtrx_nd_num;
  uint16_t dmi_num : 15;
  uint16_t dmi_has_full_id : 1;
  MatrixNode* mtrx_nd_fixed;  // set where a fixed lemma ends, and on row 0
};

struct DictMatchInfo {
  MileStoneHandle dict_handles[2];  // system, user; 0: no continuation
  PoolPosType dmi_fr;               // previous spelling of the chain
  uint16_t spl_id;                  // the spelling this record added
  uint32_t dict_level : 7;          // spellings matched so far
  uint32_t c_phrase : 1;
  uint32_t splid_end_split : 1;
  uint32_t splstr_len : 7;  // letters covered by the whole chain
  uint32_t all_full_id : 1;
};

/// One record of the nine-key working pool.
struct NineKeyPoolItem {
  LmaPsbItem lpi;
  uint16_t slot;
  int32_t match;
};

/// A word a digit search lists for a beginning of the digits: its item, its own spelling and text.
struct FirstSpellingWord {
  LmaPsbItem lpi;
  std::string pinyin;
  std::u16string text;
};

/// exp(psb / -800), times 50 for a lemma whose keys equal the typed keys.
double get_score(const LmaPsbItem& item, int match_count);
/// Ranking of nine-key pool records for the standard sort.
int cmp_lpi_pavona(const void* p1, const void* p2);

class MatrixSearch {
 public:
  MatrixSearch();
  ~MatrixSearch();
  MatrixSearch(const MatrixSearch&) = delete;
  MatrixSearch& operator=(const MatrixSearch&) = delete;

  /// Opens both dictionaries. False for null paths or a system dictionary
  /// that does not load; a user dictionary that does not load is dropped.
  bool init(const char* fn_sys_dict, const char* fn_usr_dict);
  /// Writes the user dictionary back and releases everything.
  void close();
  /// Writes the user dictionary back (merged with its file as it is now) and reads it anew,
  /// the decoder staying open: changes that cannot be written stay in memory for the next
  /// save, where a close would drop them. The search starts afresh.
  void flush_user_dict();
  bool inited() const { return inited_; }
  /// Whether the last init left its user dictionary out because the file is damaged.
  bool user_dict_damaged() const { return user_dict_damaged_; }

  bool reset_search();
  /// Plain decoding; keeps the lattice of the common prefix with the last
  /// input. Returns the number of letters accepted.
  size_t search(const char* py, size_t py_len);
  size_t get_candidate_num();
  const char* get_pystr(size_t* decoded_len);
  size_t get_spl_start(const uint16_t*& spl_start);
  /// Recomputes the best path and writes the start of each of its lemmas (fixed ones
  /// included), then its end, up to `capacity` entries; returns the lemma count.
  size_t get_lemma_starts(lemma_start* starts, size_t capacity);
  size_t get_fixedlen();

  /// Text of candidate cand_id; candidate 0 is the sentence, whole or only
  /// its unfixed part. Null when it does not fit with its terminator.
  char16_t* get_candidate(size_t cand_id, char16_t* cand_str, size_t max_len, bool whole_sentence);
  /// As get_candidate with the whole sentence; its psb, 0 for candidate 0,
  /// 65535 when it does not fit.
  uint16_t get_candidate_with_psb(size_t cand_id, char16_t* cand_str, size_t max_len);
  size_t choose(size_t cand_id);
  bool is_candidate_choose_full(size_t lma_item_index);
  size_t cancel_last_choice();

  // Nine-key road.
  size_t search_9key(const pinyin_slot* slots, size_t count, size_t max_len);
  size_t search2(const char* py, size_t py_len, int key);
  size_t search_digit(const char* fixed_pinyin, const char* digits);
  bool nine_key_mode() const { return nine_key_mode_; }
  size_t nine_key_count() const { return nine_key_num_; }
  bool first_clipped() const { return first_clipped_; }
  char16_t* get_candidate2(size_t cand_id, char16_t* cand_str, size_t max_len);
  char16_t* get_candidate_with_pinyin(size_t cand_id, char16_t* cand_str, size_t max_len,
                                      char* pinyin, size_t pinyin_max_len);
  uint16_t get_candidate_in_first_with_psb(size_t cand_id, char16_t* cand_str, size_t max_len);
  int get_match_count(LemmaIdType id, const char* pinyin);
  /// The lemma's spellings joined by "'", cut to max_len - 1 characters.
  char* get_lemma_pinyin(LemmaIdType id, char* buf, size_t max_len);
  /// Copies pinyin up to its syl_num-th apostrophe into buf (at least 41 bytes).
  static void clip_pinyin(size_t syl_num, const char* pinyin, char* buf);

 private:
  bool alloc_resource();
  void free_resource();
  void reset_search0();
  // Rewinds the lattice to letter position ch_pos. clear_fixed_this_step
  // also releases a fixed lemma that ends exactly there; clear_mtrx_this_step
  // drops the nodes of row ch_pos.
  bool reset_search(size_t ch_pos, bool clear_fixed_this_step, bool clear_mtrx_this_step);
  void trim_to_row(size_t ch_pos, bool clear_mtrx_this_step);
  // Re-adds letters [from, to); false when one is refused.
  bool readd_letters(size_t from, size_t to);
  bool add_char(char ch);
  bool prepare_add_char(char ch);
  bool add_char_qwerty();
  size_t extend_dmi(DictExtPara* dep, PoolPosType dmi_s);
  // Adds the nodes of lpi_items after mtrx_nd to row res_row, each costing its psb plus
  // spelling_cost (the digit lattice's cost of the lemma's spelling; 0 for typed letters).
  size_t extend_mtrx_nd(MatrixNode* mtrx_nd, const LmaPsbItem* lpi_items, size_t lpi_num,
                        PoolPosType dmi_fr, size_t res_row, float spelling_cost = 0);
  // The digit lattice: a row for each digit, reached by every syllable the run of digits
  // before it spells, and at the last digit by every syllable the run begins.
  bool add_char_digit(bool last);
  void extend_digit_syllable(size_t start, const char* syllable, bool partial);
  // The cost a word's spelling adds to its node on the digit lattice: a share of the syllables'
  // chain frequency in the keypad's syllable counts, 0 while they are not loaded.
  float digit_spelling_cost(const uint16_t* splids, size_t count);
  // Puts the spellings of a match record's chain, oldest first, into dep->splids; false when
  // the chain leaves the pool.
  bool chain_spellings(const DictMatchInfo* dmi, DictExtPara* dep) const;
  // Decodes the digits after the fixed letters on the digit lattice; answers the best path's
  // spelling (a partial last syllable cut to its digits), empty when no path covers them all.
  std::string decode_digit_lattice(const char* fixed_pinyin, size_t fixed_len, const char* digits);
  void get_spl_start_id();
  size_t fixed_end_pos() const;
  MatrixNode* best_node_of_last_row();
  void prepare_candidates();
  // Lists, among the words that take every unfixed letter, those of the lattice's other splits
  // of the letters (xin'ge beside xing'e); `longest_num` words of the best split lead the list.
  void add_other_split_words(size_t longest_num);
  // The spellings of the match chain ending at dmi_pos on the last row, with the row each ends
  // at; their number, 0 for a chain that cannot be read.
  size_t split_of_chain(PoolPosType dmi_pos, uint16_t* splids, uint16_t* ends) const;
  size_t get_lpis(const uint16_t* splid, size_t splid_num, LmaPsbItem* lma_buf, size_t max_lma_buf,
                  const char16_t* pfullsent, bool sort_by_psb);
  char16_t* get_candidate0(char16_t* cand_str, size_t max_len, size_t* retstr_len,
                           bool only_unfixed);
  // Real length of a lemma's text (copied into buf of kMaxLemmaSize + 1).
  size_t get_lemma_str(LemmaIdType id, char16_t* buf, size_t max_len);
  size_t get_lemma_splids(LemmaIdType id, uint16_t* splids, size_t max_len, bool arg_valid);
  PoolPosType match_dmi(size_t step_to, const uint16_t* spl_ids, size_t spl_id_num);
  void try_add_cand0_to_userdict();
  bool add_lma_to_userdict(size_t lma_from, size_t lma_num);
  void raise_user_lemma(LemmaIdType id);
  void update_dict_freq();
  // Writes an item's text; null when it does not fit.
  char16_t* write_item_text(const LmaPsbItem& item, char16_t* cand_str, size_t max_len);
  void process_nine_key_string(size_t slot, size_t count, std::vector<NineKeyPoolItem>& pool);
  // The nine-key search of the strings; the sentence is that of the spelling `sentence` when it
  // decodes whole, else the last string's.
  size_t search_nine_key(const pinyin_slot* slots, size_t count, const std::string& sentence);
  // Decodes one nine-key string, keeping the lattice of the letters it shares with the string
  // decoded before; whether every letter was taken and a path ends at the last one.
  bool decode_nine_key_string(const char* typed);
  // Takes the sentence's text out of the nine-key list once the sentence is listed first.
  void drop_sentence_from_list();
  // The digit search's list alone, without the words of the first syllables.
  size_t search_digit_list(const char* fixed_pinyin, const char* digits);
  // Puts into the list of the digits just searched the words that spell the first two to four
  // syllables of its first candidate alone, each text once, after the words at least as long;
  // the search's sentence and list stay as they were.
  void add_first_spelling_words(const char* digits);
  // The words of the digit search just made that spell all of its `letters` letters: its list
  // after the sentence, and the sentence when it is one word.
  std::vector<FirstSpellingWord> words_spelling_all(size_t letters);
  // Where a listed word's own spelling is kept until the next search; null when full.
  const char* keep_first_spelling(const std::string& pinyin);
  // Forgets the words kept for beginnings (the dictionaries may have changed).
  void forget_first_spellings() { first_spelling_words_.clear(); }

  bool inited_ = false;
  bool user_dict_damaged_ = false;
  bool digit_lattice_ = false;
  bool nine_key_mode_ = false;
  const SpellingTrie* spl_trie_ = nullptr;
  std::unique_ptr<DictTrie> dict_trie_;
  std::unique_ptr<AtomDictBase> user_dict_;
  std::unique_ptr<SpellingParser> spl_parser_;

  char pys_[kMaxRowNum] = {};
  size_t pys_decoded_len_ = 0;

  std::vector<MatrixNode> mtrx_nd_pool_;
  std::vector<DictMatchInfo> dmi_pool_;
  std::vector<LatticeRow> matrix_;
  DictExtPara dep_{};
  size_t mtrx_nd_pool_used_ = 0;
  size_t dmi_pool_used_ = 0;

  // The best path's lemmas; lma_start_[k + 1] is the end of lemma k.
  size_t lma_id_num_ = 0;
  uint16_t lma_start_[kMaxRowNum] = {};
  LemmaIdType lma_id_[kMaxRowNum] = {};
  size_t fixed_lmas_ = 0;
  // A fixed lemma agrees with the whole-sentence candidate at its place.
  uint8_t fixed_lmas_no1_[kMaxRowNum] = {};
  // A fixed user lemma whose count was already raised when it was chosen.
  uint8_t fixed_lmas_counted_[kMaxRowNum] = {};

  // The best path's spellings; spl_start_[spl_id_num_] is the end.
  size_t spl_id_num_ = 0;
  uint16_t spl_start_[kMaxRowNum] = {};
  uint16_t spl_id_[kMaxRowNum] = {};
  size_t fixed_hzs_ = 0;

  std::vector<LmaPsbItem> lpi_items_;
  size_t lpi_total_ = 0;
  // Listed words of another split of the letters than the best path's, with their match chain.
  std::unordered_map<LemmaIdType, PoolPosType> other_split_words_;
  std::vector<LmaPsbStrItem> lpsi_scratch_;
  // Spelling costs of the digit lattice's words, by their packed syllable ids.
  std::unordered_map<uint64_t, float> spelling_costs_;

  std::vector<LmaPsbItem> nine_key_items_;
  size_t nine_key_num_ = 0;
  pinyin_slot nine_key_slots_[kMaxNineKeySlots] = {};
  bool first_clipped_ = false;
  // The words of beginnings searched since the dictionaries last changed, by their digits.
  std::unordered_map<std::string, std::vector<FirstSpellingWord>> first_spelling_words_;
  pinyin_slot first_spelling_slots_[kFirstSpellingSlots] = {};
  size_t first_spelling_slot_num_ = 0;
};

}  // namespace pavona::engine
