/*
 * Decodes typed pinyin on a lattice with one row per letter. Match records (DictMatchInfo) chain
 * the spelling ids of a lemma back to the row where it began, and MatrixNodes link the lowest-cost
 * lemmas into paths. add_char extends the lattice by one letter; get_spl_start_id walks the best
 * node back to recover spellings and lemmas; prepare_candidates lists lemmas for the unfixed
 * spellings; choose fixes one lemma and replays the letters after it. A nine-key road decodes
 * several pinyin strings in turn, pools their lemmas ranked by how their key digits match the
 * typed ones, and serves them through get_candidate2. init must succeed before any search; pys_,
 * the pools and the fixed_* counters are shared by both roads.
 */
#include "engine/matrixsearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/dicttrie.h"
#include "engine/digitpinyinconv.h"
#include "engine/lpicache.h"
#include "engine/ngram.h"
#include "engine/spellingtrie.h"
#include "engine/splparser.h"
#include "engine/userdict.h"
#include "engine/utf16util.h"

namespace pavona::engine {

namespace {

// extend_mtrx_nd stops adding nodes once the pool use passes this mark, keeping one full row of
// nodes in reserve beyond the check.
constexpr size_t kNodePoolHeadroom = kMtrxNdPoolSize - 1 - kMaxNodeARow;  // 292
// One unit more than the longest lemma, for the terminator.
constexpr size_t kTmpLemmaBuf = kMaxLemmaSize + 1;

// psb works as a cost: lower values rank first, in the lattice's scores as here.
bool lpi_less_psb(const LmaPsbItem& a, const LmaPsbItem& b) { return a.psb < b.psb; }

// Per-character psb: a before b when psb(a) x len(b) < psb(b) x len(a).
bool lpi_less_unified_psb(const LmaPsbItem& a, const LmaPsbItem& b) {
  // Widened to 32 bits so the products of two 16-bit fields cannot overflow, and cross-multiplied
  // to avoid division. Example: a with psb 300 over 2 characters, b with psb 200 over 1: 300 x 1 =
  // 300 < 200 x 2 = 400, so a (150 per character) sorts before b (200).
  return static_cast<uint32_t>(a.psb) * b.lma_len < static_cast<uint32_t>(b.psb) * a.lma_len;
}

// Maps a letter of either case to its key digit through the table; any other character gives '0'.
char key_digit(char ch) {
  static constexpr char kKeys[] = "22233344455566677778889999";
  if (ch >= 'a' && ch <= 'z') return kKeys[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kKeys[ch - 'A'];
  return '0';
}

// Key digits of a pinyin, apostrophes skipped; at most max_len of them.
size_t to_key_digits(const char* pinyin, char* out, size_t max_len) {
  size_t n = 0;
  for (const char* p = pinyin; *p != '\0' && n < max_len; ++p) {
    // Skipping apostrophes makes a split and an unsplit spelling of the same letters give the same
    // digits.
    if (*p == '\'') continue;
    out[n++] = key_digit(*p);
  }
  return n;
}

// Copies at most max_chars of a zero-terminated string into dst (room for
// max_chars + 1) and terminates it; answers the length copied.
size_t bounded_copy(char* dst, const char* src, size_t max_chars) {
  // strnlen never reads past max_chars, so the source need not be terminated within that range; a
  // null source yields an empty string.
  size_t n = src == nullptr ? 0 : strnlen(src, max_chars);
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
  return n;
}

}  // namespace

// A lemma whose keys match the typed keys whole outranks prefix matches by kWholeMatchBoost.
constexpr double kWholeMatchBoost = 50;

// The score rises as psb falls, exp(-psb / kPsbScale), so psb 0 gives 1; a whole match multiplies
// that by the boost, giving 50 for the same psb.
double get_score(const LmaPsbItem& item, int match_count) {
  double score = std::exp(static_cast<double>(item.psb) / -kPsbScale);
  if (match_count == kMatchWhole) score *= kWholeMatchBoost;
  return score;
}

// qsort-style order: negative puts p1 first. When either side is partial and the counts differ,
// the higher count wins whatever the psb, so a lemma matching 3 keys precedes one matching 2;
// otherwise the higher score comes first.
int cmp_lpi_pavona(const void* p1, const void* p2) {
  const auto* a = static_cast<const NineKeyPoolItem*>(p1);
  const auto* b = static_cast<const NineKeyPoolItem*>(p2);
  // Counts below kMatchWhole are partial matches: those sort by how much they match.
  if ((a->match < kMatchWhole || b->match < kMatchWhole) && a->match != b->match) {
    return a->match > b->match ? -1 : 1;
  }
  double sa = get_score(a->lpi, a->match);
  double sb = get_score(b->lpi, b->match);
  if (sa > sb) return -1;
  if (sa < sb) return 1;
  return 0;
}

// Only the spelling trie is bound here; dictionaries and pools wait for init.
MatrixSearch::MatrixSearch() : spl_trie_(&SpellingTrie::get_cpinstance()) {}

MatrixSearch::~MatrixSearch() { free_resource(); }

bool MatrixSearch::alloc_resource() {
  // Freeing first means a second init starts from nothing rather than stacking a second set of
  // dictionaries.
  free_resource();
  dict_trie_ = std::make_unique<DictTrie>();
  user_dict_ = std::make_unique<UserDict>();
  spl_parser_ = std::make_unique<SpellingParser>();
  mtrx_nd_pool_.assign(kMtrxNdPoolSize, MatrixNode{});
  dmi_pool_.assign(kDmiPoolSize, DictMatchInfo{});
  matrix_.assign(kMaxRowNum, LatticeRow{});
  lpi_items_.assign(kMaxLmaPsbItems, LmaPsbItem{});
  lpsi_scratch_.assign(kMaxLmaPsbItems, LmaPsbStrItem{});
  nine_key_items_.assign(kNineKeyListSize, LmaPsbItem{});
  return true;
}

void MatrixSearch::free_resource() {
  // Deleting the user dictionary writes it back to its file.
  user_dict_.reset();
  dict_trie_.reset();
  spl_parser_.reset();
  // Swapping with an empty vector releases the capacity too, which clear would keep.
  std::vector<MatrixNode>().swap(mtrx_nd_pool_);
  std::vector<DictMatchInfo>().swap(dmi_pool_);
  std::vector<LatticeRow>().swap(matrix_);
  std::vector<LmaPsbItem>().swap(lpi_items_);
  std::vector<LmaPsbStrItem>().swap(lpsi_scratch_);
  std::vector<LmaPsbItem>().swap(nine_key_items_);
  spelling_costs_.clear();
  lpi_total_ = 0;
  nine_key_num_ = 0;
  first_clipped_ = false;
  forget_first_spellings();
}

bool MatrixSearch::init(const char* fn_sys_dict, const char* fn_usr_dict) {
  if (fn_sys_dict == nullptr || fn_usr_dict == nullptr) return false;
  // Kept false while loading, so a failed load leaves the decoder refusing every call.
  inited_ = false;
  alloc_resource();
  if (!dict_trie_->load_dict(fn_sys_dict, kSysDictIdStart, kSysDictIdEnd)) {
    // Without the system dictionary nothing can be decoded, so everything goes and init fails.
    free_resource();
    return false;
  }
  // Made in alloc_resource, always a UserDict.
  auto* user_dict = static_cast<UserDict*>(user_dict_.get());
  user_dict_damaged_ = false;
  if (user_dict != nullptr && user_dict->load_dict(fn_usr_dict, kUserDictIdStart, kUserDictIdEnd)) {
    user_dict->set_total_lemma_count_of_others(100000000);
  } else {
    // Read before the reset, since the reset destroys the object that knows whether the file was
    // damaged.
    user_dict_damaged_ = user_dict != nullptr && user_dict->damaged();
    user_dict_.reset();
  }
  // Needs dict_trie_ and the pools, so it comes only after they exist.
  reset_search0();
  inited_ = true;
  return true;
}

void MatrixSearch::close() {
  // The cache is written out before free_resource destroys the dictionary.
  if (user_dict_ != nullptr) user_dict_->flush_cache();
  free_resource();
  inited_ = false;
  // Clearing the mode and length makes the getters that check them answer nothing after close.
  nine_key_mode_ = false;
  pys_decoded_len_ = 0;
}

void MatrixSearch::flush_user_dict() {
  if (user_dict_ != nullptr) user_dict_->flush_cache();
  // The search is reset too, so input and fixed choices made before the flush are dropped.
  reset_search();
}

void MatrixSearch::reset_search0() {
  // The letters are cleared too; callers that want to keep them save and restore pys_ around this
  // call.
  std::memset(pys_, 0, sizeof(pys_));
  pys_decoded_len_ = 0;
  mtrx_nd_pool_used_ = 0;
  dmi_pool_used_ = 0;

  // The start node has no from link, which is what ends every backward walk over the path.
  MatrixNode& start = mtrx_nd_pool_[0];
  start.id = 0;
  start.score = 0;
  start.from = nullptr;
  start.dmi_fr = kNoPoolPos;
  start.step = 0;
  mtrx_nd_pool_used_ = 1;

  LatticeRow& row0 = matrix_[0];
  row0.mtrx_nd_pos = 0;
  row0.mtrx_nd_num = 1;
  row0.dmi_pos = 0;
  row0.dmi_num = 0;
  // Row 0 counts as holding a full-id match, so the short-cut tests in add_char_qwerty never skip
  // lemmas that begin at the first letter.
  row0.dmi_has_full_id = 1;
  // Row 0 acts as a fixed row: lemmas from it extend only from the start node.
  row0.mtrx_nd_fixed = &start;

  lma_id_num_ = 0;
  // lma_start_[0] and spl_start_[0] anchor the running sums the path walk adds to.
  lma_start_[0] = 0;
  fixed_lmas_ = 0;
  spl_id_num_ = 0;
  spl_start_[0] = 0;
  fixed_hzs_ = 0;
  lpi_total_ = 0;

  // Both dictionaries drop every milestone, since no match record survives.
  dict_trie_->reset_milestones(0, 0);
  if (user_dict_ != nullptr) user_dict_->reset_milestones(0, 0);
}

bool MatrixSearch::reset_search() {
  if (!inited_) return false;
  // Unlike reset_search0, this refuses before init.
  forget_first_spellings();
  reset_search0();
  return true;
}

// spl_start_[k] is the letter where spelling k ends. Example: two fixed spellings with spl_start_
// {0, 2, 5} end at letter 5.
size_t MatrixSearch::fixed_end_pos() const { return fixed_hzs_ > 0 ? spl_start_[fixed_hzs_] : 0; }

void MatrixSearch::trim_to_row(size_t ch_pos, bool clear_mtrx_this_step) {
  // Keeps rows 0 to ch_pos: records after that row's own are dropped, along with the nodes of
  // later rows.
  LatticeRow& row = matrix_[ch_pos];
  size_t dmi_keep = row.dmi_pos + row.dmi_num;
  // Match records are created in order, so the first dropped one that holds
  // a handle names the oldest milestone to drop.
  MileStoneHandle drop_sys = 0;
  MileStoneHandle drop_usr = 0;
  for (size_t i = dmi_keep; i < dmi_pool_used_; ++i) {
    if (drop_sys == 0) drop_sys = dmi_pool_[i].dict_handles[0];
    if (drop_usr == 0) drop_usr = dmi_pool_[i].dict_handles[1];
    if (drop_sys != 0 && drop_usr != 0) break;
  }
  // Each dictionary releases its milestones from the oldest dropped handle on; a dictionary with
  // no dropped handle keeps them all.
  if (drop_sys != 0) dict_trie_->reset_milestones(static_cast<uint16_t>(ch_pos), drop_sys);
  if (drop_usr != 0 && user_dict_ != nullptr) {
    user_dict_->reset_milestones(static_cast<uint16_t>(ch_pos), drop_usr);
  }
  dmi_pool_used_ = dmi_keep;
  // Clearing the row's nodes leaves its pool position free, so choose can place a single node
  // there.
  if (clear_mtrx_this_step) {
    row.mtrx_nd_num = 0;
    row.mtrx_nd_fixed = nullptr;
  }
  mtrx_nd_pool_used_ = row.mtrx_nd_pos + row.mtrx_nd_num;
  // The letters after ch_pos stay in pys_, so readd_letters can replay them.
  pys_decoded_len_ = ch_pos;
}

bool MatrixSearch::readd_letters(size_t from, size_t to) {
  // Stops at the first refused letter; pys_decoded_len_ then marks how far the replay got.
  for (size_t pos = from; pos < to; ++pos) {
    if (!add_char(pys_[pos])) return false;
  }
  return true;
}

bool MatrixSearch::reset_search(size_t ch_pos, bool clear_fixed_this_step,
                                bool clear_mtrx_this_step) {
  // ch_pos 0 clears the letters as well as the lattice.
  if (!inited_ || ch_pos > pys_decoded_len_ || ch_pos >= kMaxRowNum) return false;
  if (ch_pos == 0) {
    reset_search0();
    return true;
  }
  size_t fixed_end = fixed_end_pos();
  // Example: with fixed spellings ending at letter 5, ch_pos 4 cuts into them; ch_pos 5 cuts only
  // when clear_fixed_this_step is set; ch_pos 6 merely trims.
  bool cut_fixed =
      fixed_hzs_ > 0 && (fixed_end > ch_pos || (clear_fixed_this_step && fixed_end == ch_pos));
  if (!cut_fixed) {
    trim_to_row(ch_pos, clear_mtrx_this_step);
    return true;
  }

  // Fall back to the last fixed node before the released part, then rebuild
  // the rows up to ch_pos without the released choices.
  size_t fixed_ch_pos = clear_fixed_this_step ? ch_pos - 1 : ch_pos;
  while (fixed_ch_pos > 0 && matrix_[fixed_ch_pos].mtrx_nd_fixed == nullptr) --fixed_ch_pos;
  size_t hzs = 0;
  size_t lmas = 0;
  if (fixed_ch_pos > 0) {
    while (hzs < fixed_hzs_ && spl_start_[hzs] < fixed_ch_pos) ++hzs;
    while (lmas < fixed_lmas_ && lma_start_[lmas] < hzs) ++lmas;
    if (spl_start_[hzs] != fixed_ch_pos || lma_start_[lmas] != hzs) {
      // The path no longer matches the fixed rows: start over.
      hzs = 0;
      lmas = 0;
      fixed_ch_pos = 0;
    }
  }
  fixed_hzs_ = hzs;
  fixed_lmas_ = lmas;
  if (fixed_ch_pos == 0) {
    // Keep the letters; only the lattice is rebuilt.
    char saved[kMaxRowNum];
    // Saved because reset_search0 zeroes pys_.
    std::memcpy(saved, pys_, sizeof(saved));
    reset_search0();
    std::memcpy(pys_, saved, sizeof(saved));
  } else {
    trim_to_row(fixed_ch_pos, false);
  }
  size_t from = pys_decoded_len_;
  // Returns true even when the replay stops early; pys_decoded_len_ then shows where it stopped.
  if (!readd_letters(from, ch_pos)) return true;
  // Dropping row ch_pos's nodes after the replay lets the caller place its own node there.
  if (clear_mtrx_this_step) trim_to_row(ch_pos, true);
  return true;
}

bool MatrixSearch::add_char(char ch) {
  if (!prepare_add_char(ch)) return false;
  if (digit_lattice_ && ch >= '0' && ch <= '9') {
    // prepare_add_char has already advanced the length, so this reads the letter after the new
    // one; '\0' means the new digit is the last typed.
    const bool last = pys_[pys_decoded_len_] == '\0';
    if (add_char_digit(last)) return true;
  } else if (add_char_qwerty()) {
    return true;
  }
  // Refused: the row stays out of the lattice.
  --pys_decoded_len_;
  return false;
}

bool MatrixSearch::prepare_add_char(char ch) {
  // Refuses at the letter limit, on a character the parser rejects (an apostrophe is allowed), or
  // when no match record could be added.
  if (pys_decoded_len_ >= kMaxPinyinLetters) return false;
  const bool digit = digit_lattice_ && ch >= '0' && ch <= '9';
  if (!digit && !SpellingParser::is_valid_to_parse(ch) && ch != '\'') return false;
  if (dmi_pool_used_ >= kDmiPoolSize) return false;
  pys_[pys_decoded_len_] = ch;
  ++pys_decoded_len_;
  LatticeRow& row = matrix_[pys_decoded_len_];
  // The new row starts empty at the current ends of both pools.
  row.mtrx_nd_pos = static_cast<PoolPosType>(mtrx_nd_pool_used_);
  row.mtrx_nd_num = 0;
  row.dmi_pos = static_cast<PoolPosType>(dmi_pool_used_);
  row.dmi_num = 0;
  row.dmi_has_full_id = 0;
  row.mtrx_nd_fixed = nullptr;
  return true;
}

// Tries every spelling that ends at the new letter, longest first and at most kMaxSplLettersTried
// letters back. Each parsed spelling continues each match record of its start row and also begins
// a fresh lemma there; every lemma found extends the nodes of the row where that lemma began. The
// row counts as accepted when it gained nodes or its letters begin some spelling, so typing can go
// on inside a syllable.
bool MatrixSearch::add_char_qwerty() {
  const size_t n = pys_decoded_len_;
  const size_t fixed_end = fixed_end_pos();
  bool is_pre = false;
  size_t longest_ext = 0;

  for (size_t len = std::min(kMaxSplLettersTried, n); len >= 1; --len) {
    const size_t start = n - len;
    // Spellings never reach back into the fixed part.
    if (start < fixed_end) continue;
    const LatticeRow& start_row = matrix_[start];
    // Once a longer spelling has produced lemmas, shorter splits of two letters or more stop at
    // the first start row without a full-id match.
    if (longest_ext > 0 && len >= 2 && !start_row.dmi_has_full_id) break;
    // A start row without nodes can neither begin nor continue a path.
    if (start_row.mtrx_nd_num == 0) continue;

    bool is_pre_this = false;
    uint16_t splid =
        spl_parser_->get_splid_by_str(pys_ + start, static_cast<uint16_t>(len), &is_pre_this);
    if (is_pre_this) is_pre = true;
    // 0 means these letters are no spelling at all.
    if (splid == 0) continue;
    const bool is_full = spl_trie_->is_full_id(splid);

    DictExtPara* dep = &dep_;
    // The new letter is an apostrophe: the spelling ends at a split mark.
    dep->splid_end_split = pys_[n - 1] == '\'';
    dep->ext_len = static_cast<uint16_t>(len);
    if (is_full) {
      dep->id_start = splid;
      dep->id_num = 1;
    } else {
      // A half id stands for a range of full ids; an empty range cannot match.
      dep->id_num = spl_trie_->half_to_full(splid, &dep->id_start);
      if (dep->id_num == 0) continue;
    }

    // Every match record of the start row, then a lemma starting there.
    const size_t dmi_count = start_row.dmi_num;
    // The pass with i equal to dmi_count has no record: it starts a lemma at this row.
    for (size_t i = 0; i <= dmi_count; ++i) {
      const bool from_record = i < dmi_count;
      const PoolPosType dmi_pos =
          from_record ? static_cast<PoolPosType>(start_row.dmi_pos + i) : kNoPoolPos;
      const DictMatchInfo* dmi = from_record ? &dmi_pool_[dmi_pos] : nullptr;
      if (dmi != nullptr) {
        // The record's lemma began at start - splstr_len, which must lie inside the letters and
        // not before the fixed end.
        if (dmi->splstr_len > start || start - dmi->splstr_len < fixed_end) continue;
        if (dmi->c_phrase) continue;
        // After a longer spelling has produced lemmas, chains whose last spelling is a half id are
        // skipped.
        if (longest_ext > len && SpellingTrie::is_half_id(dmi->spl_id)) continue;
        // The chain already holds the longest lemma; no spelling can be added.
        if (dmi->dict_level >= kMaxLemmaSize) continue;
        // The chain of spellings, oldest first, then the new one.
        const size_t level = dmi->dict_level;
        if (!chain_spellings(dmi, dep)) continue;
        // The new spelling goes after the chain. Example: a chain of level 2 gives splids {s0, s1,
        // new} with splids_extended 2.
        dep->splids[level] = splid;
        dep->splids_extended = static_cast<uint16_t>(level);
      } else {
        if (longest_ext > len && !start_row.dmi_has_full_id) continue;
        dep->splids[0] = splid;
        dep->splids_extended = 0;
      }

      const size_t new_dmi = dmi_pool_used_;
      // extend_dmi appends its record at new_dmi and fills lpi_items_; 0 means neither dictionary
      // matched.
      if (extend_dmi(dep, dmi_pos) == 0) continue;
      LatticeRow& row = matrix_[n];
      // Only this row's records are appended during the call, so they stay contiguous from
      // row.dmi_pos.
      row.dmi_num = row.dmi_num + 1;
      if (is_full) row.dmi_has_full_id = 1;
      // A record without lemmas still lets longer lemmas grow through it.
      if (lpi_total_ == 0) continue;

      const size_t lemma_start = dmi != nullptr ? start - dmi->splstr_len : start;
      const LatticeRow& from_row = matrix_[lemma_start];
      if (from_row.mtrx_nd_fixed != nullptr) {
        // A fixed row continues from its fixed node only.
        extend_mtrx_nd(from_row.mtrx_nd_fixed, lpi_items_.data(), lpi_total_,
                       static_cast<PoolPosType>(new_dmi), n);
      } else {
        for (size_t k = 0; k < from_row.mtrx_nd_num; ++k) {
          extend_mtrx_nd(&mtrx_nd_pool_[from_row.mtrx_nd_pos + k], lpi_items_.data(), lpi_total_,
                         static_cast<PoolPosType>(new_dmi), n);
        }
      }
      // Set by the first, and so the longest, spelling that got this far.
      if (longest_ext == 0) longest_ext = len;
    }
  }

  // Commits the row's nodes, so the next row's nodes start after them.
  mtrx_nd_pool_used_ += matrix_[n].mtrx_nd_num;
  return matrix_[n].mtrx_nd_num > 0 || is_pre;
}

// Queries the system and then the user dictionary from the previous record's handles (handle 0
// starts at the root), gathering user items after system ones in lpi_items_. Appends one record
// holding both handles and returns 1 when either dictionary matched. For a lemma that starts with
// a half id, the sorted items are cached, and later calls for that id take them from the cache
// while still asking the dictionaries for handles.
size_t MatrixSearch::extend_dmi(DictExtPara* dep, PoolPosType dmi_s) {
  if (dmi_pool_used_ >= kDmiPoolSize) return 0;
  lpi_total_ = 0;
  const DictMatchInfo* prev = dmi_s == kNoPoolPos ? nullptr : &dmi_pool_[dmi_s];
  const uint16_t splid = dep->splids[dep->splids_extended];
  LpiCache& cache = LpiCache::get_instance();
  const bool cached = prev == nullptr && cache.is_cached(splid);

  MileStoneHandle handles[2] = {0, 0};
  // A chain whose system handle has already ended is not asked again.
  if (prev == nullptr || prev->dict_handles[0] != 0) {
    size_t num = 0;
    // Without a handle, a chain's items would have no record to point at, so they are dropped.
    handles[0] = dict_trie_->extend_dict(prev != nullptr ? prev->dict_handles[0] : 0, dep,
                                         lpi_items_.data(), kMaxLmaPsbItems, &num);
    // Items of a chain that cannot be recorded would have nothing to point at.
    lpi_total_ = handles[0] != 0 ? std::min(num, kMaxLmaPsbItems) : 0;
  }
  if (user_dict_ != nullptr && (prev == nullptr || prev->dict_handles[1] != 0)) {
    size_t num = 0;
    handles[1] =
        user_dict_->extend_dict(prev != nullptr ? prev->dict_handles[1] : 0, dep,
                                lpi_items_.data() + lpi_total_, kMaxLmaPsbItems - lpi_total_, &num);
    // User items go after the system ones, cut to the room left.
    if (handles[1] != 0) lpi_total_ += std::min(num, kMaxLmaPsbItems - lpi_total_);
  }
  if (handles[0] == 0 && handles[1] == 0) {
    lpi_total_ = 0;
    return 0;
  }

  DictMatchInfo& dmi = dmi_pool_[dmi_pool_used_];
  dmi.dict_handles[0] = handles[0];
  dmi.dict_handles[1] = handles[1];
  dmi.dmi_fr = prev != nullptr ? dmi_s : kNoPoolPos;
  dmi.spl_id = splid;
  // Example: a previous record of level 1 over 2 letters, extended by 3 letters, gives level 2
  // over 5 letters.
  dmi.dict_level = prev != nullptr ? prev->dict_level + 1 : 1;
  dmi.c_phrase = 0;
  dmi.splid_end_split = dep->splid_end_split ? 1 : 0;
  dmi.splstr_len = (prev != nullptr ? prev->splstr_len : 0) + dep->ext_len;
  // Stays 1 only while every spelling of the chain is a full id.
  dmi.all_full_id = (prev == nullptr || prev->all_full_id) && spl_trie_->is_full_id(splid) ? 1 : 0;
  ++dmi_pool_used_;

  if (cached) {
    // The cached items replace the dictionaries' fresh results.
    lpi_total_ = cache.get_cache(splid, lpi_items_.data(), static_cast<uint16_t>(kMaxLmaPsbItems));
  } else if (lpi_total_ > 0) {
    // The stable sort keeps the dictionaries' order among items of equal psb.
    std::stable_sort(lpi_items_.begin(), lpi_items_.begin() + lpi_total_, lpi_less_psb);
    if (prev == nullptr && SpellingTrie::is_half_id(splid)) {
      // put_cache caps the count, so items beyond the cache's limit are dropped here too.
      lpi_total_ = cache.put_cache(splid, lpi_items_.data(), static_cast<uint16_t>(lpi_total_));
    }
  }
  return 1;
}

// Inserts new nodes into res_row's list, kept in ascending score with the best at index 0 and at
// most kMaxNodeARow of them. Each score is the parent's score plus the item's psb and the spelling
// cost.
size_t MatrixSearch::extend_mtrx_nd(MatrixNode* mtrx_nd, const LmaPsbItem* lpi_items,
                                    size_t lpi_num, PoolPosType dmi_fr, size_t res_row,
                                    float spelling_cost) {
  LatticeRow& row = matrix_[res_row];
  // Any row the lattice extends into is unfixed.
  row.mtrx_nd_fixed = nullptr;
  if (mtrx_nd_pool_used_ > kNodePoolHeadroom) return 0;
  // From the start node only the first kMaxNodesFromStart items are tried.
  if (mtrx_nd->step == 0 && lpi_num > kMaxNodesFromStart) lpi_num = kMaxNodesFromStart;

  MatrixNode* nodes = &mtrx_nd_pool_[row.mtrx_nd_pos];
  for (size_t pos = 0; pos < lpi_num; ++pos) {
    const float score = mtrx_nd->score + lpi_items[pos].psb + spelling_cost;
    // Items come in ascending psb, so once one scores more than kPruneDistance above the row's
    // best, the rest would too.
    if (pos > 0 && row.mtrx_nd_num > 0 && score - kPruneDistance > nodes[0].score) break;

    size_t num = row.mtrx_nd_num;
    size_t place = num;
    for (size_t k = 0; k < num; ++k) {
      if (score < nodes[k].score) {
        place = k;
        break;
      }
    }
    // The items come by psb: none after one that misses a full row fits it.
    if (place == num && num >= kMaxNodeARow) break;
    // When the row is full, shifting stops at its last slot, so the worst node is overwritten:
    // with place 2, nodes 2 to N-2 move up one and node N-1 is lost.
    size_t last = std::min(num, kMaxNodeARow - 1);
    for (size_t k = last; k > place; --k) nodes[k] = nodes[k - 1];
    MatrixNode& nd = nodes[place];
    nd.id = lpi_items[pos].id;
    nd.score = score;
    nd.from = mtrx_nd;
    nd.dmi_fr = dmi_fr;
    nd.step = static_cast<uint16_t>(res_row);
    // The count grows only until the row is full.
    if (num < kMaxNodeARow) row.mtrx_nd_num = static_cast<uint16_t>(num + 1);
  }
  return row.mtrx_nd_num;
}

MatrixNode* MatrixSearch::best_node_of_last_row() {
  if (pys_decoded_len_ == 0) return nullptr;
  const LatticeRow& row = matrix_[pys_decoded_len_];
  if (row.mtrx_nd_num == 0) return nullptr;
  // Nodes are kept in ascending score, so the first is the best.
  return &mtrx_nd_pool_[row.mtrx_nd_pos];
}

// Rebuilds the path after the fixed part: from the best node it follows from links back to the
// fixed end. For each node it walks the record chain to collect that lemma's spellings, newest
// first, and writes spellings and lemmas after the fixed ones in reading order.
void MatrixSearch::get_spl_start_id() {
  // The fixed part stays; the path behind it is recomputed.
  lma_id_num_ = fixed_lmas_;
  spl_id_num_ = fixed_hzs_;
  MatrixNode* mtrx_nd = best_node_of_last_row();
  if (!inited_ || mtrx_nd == nullptr) return;

  const size_t fixed_end = fixed_end_pos();
  LemmaIdType ids_rev[kMaxRowNum];
  uint16_t lma_spl_rev[kMaxRowNum];
  uint16_t splid_rev[kMaxRowNum];
  uint16_t end_rev[kMaxRowNum];
  size_t lma_num = 0;
  size_t spl_num = 0;
  bool ok = true;

  while (mtrx_nd != nullptr && mtrx_nd->from != nullptr && mtrx_nd->step > fixed_end) {
    if (lma_num >= kMaxRowNum) {
      ok = false;
      break;
    }
    ids_rev[lma_num] = mtrx_nd->id;
    size_t lma_spl = 0;
    PoolPosType dmi_pos = mtrx_nd->dmi_fr;
    if (dmi_pos >= dmi_pool_used_) {
      ok = false;
      break;
    }
    const size_t chain_len = dmi_pool_[dmi_pos].splstr_len;
    while (dmi_pos != kNoPoolPos) {
      if (dmi_pos >= dmi_pool_used_ || spl_num >= kMaxRowNum || lma_spl >= kMaxLemmaSize) {
        ok = false;
        break;
      }
      const DictMatchInfo& dmi = dmi_pool_[dmi_pos];
      splid_rev[spl_num] = dmi.spl_id;
      // Each spelling ends where the lemma ends, less the letters after it. Example: a node at
      // step 7 whose chain covers 5 letters, with an inner record covering 2, gives 7 - (5 - 2) =
      // 4.
      end_rev[spl_num] = static_cast<uint16_t>(mtrx_nd->step - (chain_len - dmi.splstr_len));
      ++spl_num;
      ++lma_spl;
      dmi_pos = dmi.dmi_fr;
    }
    if (!ok) break;
    lma_spl_rev[lma_num] = static_cast<uint16_t>(lma_spl);
    ++lma_num;
    mtrx_nd = mtrx_nd->from;
  }
  // On any inconsistency only the fixed part remains, as set at the start.
  if (!ok || fixed_hzs_ + spl_num >= kMaxRowNum || fixed_lmas_ + lma_num >= kMaxRowNum) return;

  size_t s = fixed_hzs_;
  for (size_t k = spl_num; k > 0; --k) {
    spl_id_[s] = splid_rev[k - 1];
    spl_start_[s + 1] = end_rev[k - 1];
    ++s;
  }
  spl_id_num_ = s;
  size_t l = fixed_lmas_;
  for (size_t k = lma_num; k > 0; --k) {
    lma_id_[l] = ids_rev[k - 1];
    // lma_start_ counts spellings: each lemma starts where the previous one did plus its spelling
    // count.
    lma_start_[l + 1] = static_cast<uint16_t>(lma_start_[l] + lma_spl_rev[k - 1]);
    ++l;
  }
  lma_id_num_ = l;
}

size_t MatrixSearch::search(const char* py, size_t py_len) {
  if (!inited_ || py == nullptr) return 0;
  nine_key_mode_ = false;
  if (py_len > kMaxPinyinLetters) py_len = kMaxPinyinLetters;

  size_t ch_pos = 0;
  while (ch_pos < pys_decoded_len_ && ch_pos < py_len && pys_[ch_pos] == py[ch_pos]) ++ch_pos;
  // When the new input diverges inside the decoded letters, a fixed choice ending exactly at the
  // shared point is released as well.
  reset_search(ch_pos, ch_pos < pys_decoded_len_, false);

  // Only the differing tail is copied; the terminator goes at py_len, which is capped above.
  std::memcpy(pys_ + ch_pos, py + ch_pos, py_len - ch_pos);
  pys_[py_len] = '\0';
  for (size_t pos = pys_decoded_len_; pos < py_len; ++pos) {
    // Letters after a refused one stay in pys_ but are not decoded.
    if (!add_char(pys_[pos])) break;
  }

  get_spl_start_id();
  // Letters that would make a tenth spelling are dropped, back to a row that ends a path:
  // a row inside a syllable may have no nodes, and stopping there would offer nothing at all.
  bool cutting = spl_id_num_ > kMaxDecodedSpellings;
  while (cutting && pys_decoded_len_ > 0) {
    size_t keep = pys_decoded_len_ - 1;
    reset_search(keep, false, false);
    pys_[keep] = '\0';
    get_spl_start_id();
    cutting = spl_id_num_ > kMaxDecodedSpellings || best_node_of_last_row() == nullptr;
  }
  prepare_candidates();
  // The letters actually decoded, which may be fewer than py_len.
  return pys_decoded_len_;
}

size_t MatrixSearch::get_candidate_num() {
  if (!inited_) return 0;
  // Nine-key mode always counts one slot more than its list; qwerty counts candidate 0, the
  // sentence, ahead of the lemma list.
  if (nine_key_mode_) return nine_key_num_ + 1;
  if (best_node_of_last_row() == nullptr) return 0;
  return lpi_total_ + 1;
}

const char* MatrixSearch::get_pystr(size_t* decoded_len) {
  if (!inited_ || decoded_len == nullptr) return nullptr;
  *decoded_len = pys_decoded_len_;
  return pys_;
}

size_t MatrixSearch::get_spl_start(const uint16_t*& spl_start) {
  // Recomputed first, so the starts match the current lattice; spl_start_ holds entries 0 to
  // spl_id_num_.
  get_spl_start_id();
  spl_start = spl_start_;
  return spl_id_num_;
}

size_t MatrixSearch::get_lemma_starts(lemma_start* starts, size_t capacity) {
  if (!inited_ || pys_decoded_len_ == 0) return 0;
  get_spl_start_id();
  // k runs to lma_id_num_ inclusive, so the last entry marks where the last lemma ends. Example:
  // lemmas of 2 and 1 spellings with spl_start_ {0, 3, 5, 8} give {0, 0}, {2, 5}, {3, 8} and
  // return 2.
  for (size_t k = 0; starts != nullptr && k <= lma_id_num_ && k < capacity; ++k) {
    const uint16_t spelling = lma_start_[k];
    starts[k] = {spelling, spelling <= spl_id_num_ ? spl_start_[spelling] : uint16_t{0}};
  }
  return lma_id_num_;
}

size_t MatrixSearch::get_fixedlen() {
  if (!inited_ || pys_decoded_len_ == 0) return 0;
  return fixed_hzs_;
}

size_t MatrixSearch::get_lemma_str(LemmaIdType id, char16_t* buf, size_t max_len) {
  if (buf == nullptr || max_len == 0) return 0;
  buf[0] = 0;
  // The dictionaries take a 16-bit size, so larger buffers are capped.
  const uint16_t cap = static_cast<uint16_t>(std::min<size_t>(max_len, 0xffff));
  size_t len = 0;
  if (is_system_lemma(id)) {
    len = dict_trie_->get_lemma_str(id, buf, cap);
  } else if (is_user_lemma(id) && user_dict_ != nullptr) {
    len = user_dict_->get_lemma_str(id, buf, cap);
  }
  // A text that fills the buffer leaves no room for the terminator and counts as unreadable; buf
  // always ends terminated.
  if (len >= max_len) len = 0;
  buf[len] = 0;
  return len;
}

size_t MatrixSearch::get_lemma_splids(LemmaIdType id, uint16_t* splids, size_t max_len,
                                      bool arg_valid) {
  // With arg_valid the caller's ids are used as they stand when all are full; only half ids send
  // the lookup to the dictionary.
  if (arg_valid) {
    bool all_full = true;
    for (size_t i = 0; i < max_len; ++i) {
      if (!spl_trie_->is_full_id(splids[i])) {
        all_full = false;
        break;
      }
    }
    if (all_full) return max_len;
  }
  const uint16_t cap = static_cast<uint16_t>(max_len);
  if (is_system_lemma(id)) return dict_trie_->get_lemma_splids(id, splids, cap, arg_valid);
  if (is_user_lemma(id) && user_dict_ != nullptr)
    return user_dict_->get_lemma_splids(id, splids, cap, arg_valid);
  return 0;
}

// Collects the path's nodes from newest to oldest, then writes their texts oldest first. With
// only_unfixed, lemmas that begin before the fixed end are skipped. One unreadable lemma or a text
// that will not fit makes the whole candidate nullptr.
char16_t* MatrixSearch::get_candidate0(char16_t* cand_str, size_t max_len, size_t* retstr_len,
                                       bool only_unfixed) {
  MatrixNode* nd = best_node_of_last_row();
  if (!inited_ || cand_str == nullptr || max_len == 0 || nd == nullptr) return nullptr;

  const MatrixNode* path[kMaxRowNum];
  size_t path_len = 0;
  for (; nd != nullptr && nd->from != nullptr; nd = nd->from) {
    if (path_len >= kMaxRowNum) return nullptr;
    path[path_len++] = nd;
  }
  const size_t fixed_end = fixed_end_pos();
  size_t pos = 0;
  for (size_t k = path_len; k > 0; --k) {
    const MatrixNode* node = path[k - 1];
    // A lemma begins at its parent's step.
    if (only_unfixed && node->from->step < fixed_end) continue;
    char16_t tmp[kTmpLemmaBuf];
    size_t len = get_lemma_str(node->id, tmp, kTmpLemmaBuf);
    if (len == 0) return nullptr;
    // One unit is kept for the terminator.
    if (pos + len + 1 > max_len) return nullptr;
    std::memcpy(cand_str + pos, tmp, len * sizeof(char16_t));
    pos += len;
  }
  cand_str[pos] = 0;
  if (retstr_len != nullptr) *retstr_len = pos;
  return cand_str;
}

char16_t* MatrixSearch::write_item_text(const LmaPsbItem& item, char16_t* cand_str,
                                        size_t max_len) {
  char16_t tmp[kTmpLemmaBuf];
  size_t len = get_lemma_str(item.id, tmp, kTmpLemmaBuf);
  // A one-character item whose text cannot be read falls back to the character get_lpis stored for
  // it.
  if (len == 0 && item.lma_len == 1 && item.hanzi != 0) {
    tmp[0] = item.hanzi;
    len = 1;
  }
  if (len == 0 || len + 1 > max_len) return nullptr;
  std::memcpy(cand_str, tmp, len * sizeof(char16_t));
  cand_str[len] = 0;
  return cand_str;
}

char16_t* MatrixSearch::get_candidate(size_t cand_id, char16_t* cand_str, size_t max_len,
                                      bool whole_sentence) {
  if (!inited_ || pys_decoded_len_ == 0 || cand_str == nullptr) return nullptr;
  if (nine_key_mode_) return get_candidate2(cand_id, cand_str, max_len);
  if (cand_id >= get_candidate_num()) return nullptr;
  // Candidate 0, or any candidate when the list is empty, is the sentence; others index the list
  // shifted by one.
  if (cand_id == 0 || lpi_total_ == 0) {
    size_t len = 0;
    return get_candidate0(cand_str, max_len, &len, !whole_sentence);
  }
  return write_item_text(lpi_items_[cand_id - 1], cand_str, max_len);
}

uint16_t MatrixSearch::get_candidate_with_psb(size_t cand_id, char16_t* cand_str, size_t max_len) {
  if (!inited_ || cand_str == nullptr) return 0;
  if (nine_key_mode_) return get_candidate_in_first_with_psb(cand_id, cand_str, max_len);
  if (pys_decoded_len_ == 0 || cand_id >= get_candidate_num()) return 0;
  // kPsbUnknown marks a candidate whose text could not be written; the sentence reports 0.
  if (get_candidate(cand_id, cand_str, max_len, true) == nullptr) return kPsbUnknown;
  if (cand_id == 0 || lpi_total_ == 0) return 0;
  return lpi_items_[cand_id - 1].psb;
}

// Lists lemmas for the unfixed spellings: first those that cover min(unfixed, kMaxLemmaSize)
// spellings, sorted by psb, then the shorter ones by descending length. The sentence text filters
// out a lemma identical to it, and other splits of the letters are added last.
void MatrixSearch::prepare_candidates() {
  lpi_total_ = 0;
  other_split_words_.clear();
  if (spl_id_num_ <= fixed_hzs_) return;

  char16_t sent[kTmpLemmaBuf];
  size_t sent_len = 0;
  const char16_t* filter = get_candidate0(sent, kTmpLemmaBuf, &sent_len, true);
  // The filter applies only when the sentence could be a single lemma.
  if (filter != nullptr && (sent_len == 0 || sent_len > kMaxLemmaSize)) filter = nullptr;

  const size_t m = std::min(spl_id_num_ - fixed_hzs_, kMaxLemmaSize);
  size_t longest_num = 0;
  for (size_t len = m; len >= 1; --len) {
    size_t num = get_lpis(spl_id_ + fixed_hzs_, len, lpi_items_.data() + lpi_total_,
                          kMaxLmaPsbItems - lpi_total_, filter, len == m);
    // The filter ends once a length yields items. Example: with m 3 and no 3-spelling lemmas, the
    // 2-spelling search still filters.
    if (num > 0) filter = nullptr;
    lpi_total_ += num;
    if (len == m) longest_num = lpi_total_;
  }
  // Outside nine-key mode the shorter lemmas are merged into one order by per-character psb; the
  // longest group keeps its own.
  if (!nine_key_mode_ && lpi_total_ > longest_num) {
    std::stable_sort(lpi_items_.begin() + longest_num, lpi_items_.begin() + lpi_total_,
                     lpi_less_unified_psb);
  }
  if (!nine_key_mode_) add_other_split_words(longest_num);
}

// Like the path walk, but for a record taken to end at the last decoded letter: it writes the
// chain's spellings oldest first with their end letters, and returns its level, or 0 when the
// record is not usable.
size_t MatrixSearch::split_of_chain(PoolPosType dmi_pos, uint16_t* splids, uint16_t* ends) const {
  const size_t level = dmi_pos < dmi_pool_used_ ? dmi_pool_[dmi_pos].dict_level : 0;
  if (level == 0 || level > kMaxLemmaSize) return 0;
  const size_t end = pys_decoded_len_;
  const size_t chain_len = dmi_pool_[dmi_pos].splstr_len;
  for (size_t k = level; k > 0; --k) {
    if (dmi_pos >= dmi_pool_used_) return 0;
    const DictMatchInfo& dmi = dmi_pool_[dmi_pos];
    splids[k - 1] = dmi.spl_id;
    ends[k - 1] = static_cast<uint16_t>(end - (chain_len - dmi.splstr_len));
    dmi_pos = dmi.dmi_fr;
  }
  return level;
}

// Looks at the records of the last row that cover exactly the unfixed letters with full spellings
// only. Each distinct split other than the best path's contributes its lemmas of exactly that many
// spellings, inserted by psb into the longest group; other_split_words_ remembers their records so
// choose can take their split.
void MatrixSearch::add_other_split_words(size_t longest_num) {
  other_split_words_.clear();
  const size_t fixed_end = fixed_end_pos();
  const size_t n = pys_decoded_len_;
  if (n <= fixed_end) return;
  const LatticeRow& row = matrix_[n];
  const uint16_t* best = spl_id_ + fixed_hzs_;
  const size_t best_num = spl_id_num_ - fixed_hzs_;
  std::vector<std::vector<uint16_t>> seen;
  std::vector<LmaPsbItem> found;
  for (size_t i = 0; i < row.dmi_num; ++i) {
    const auto pos = static_cast<PoolPosType>(row.dmi_pos + i);
    if (pos >= dmi_pool_used_) break;
    const DictMatchInfo& dmi = dmi_pool_[pos];
    // Only a chain from the first unfixed letter to the last, of full spellings.
    if (dmi.splstr_len != n - fixed_end || !dmi.all_full_id) continue;
    uint16_t splids[kMaxLemmaSize];
    uint16_t ends[kMaxLemmaSize];
    const size_t level = split_of_chain(pos, splids, ends);
    if (level == 0) continue;
    std::vector<uint16_t> key(splids, splids + level);
    // The best path's own split already supplied the longest group.
    if (level == best_num && std::equal(key.begin(), key.end(), best)) continue;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    const size_t room = kMaxLmaPsbItems - lpi_total_;
    if (room == 0) break;
    found.resize(room);
    const size_t num = get_lpis(splids, level, found.data(), room, nullptr, true);
    for (size_t k = 0; k < num && lpi_total_ < kMaxLmaPsbItems; ++k) {
      const LmaPsbItem& item = found[k];
      if (item.lma_len != level) continue;
      const auto listed = [&](const LmaPsbItem& other) { return other.id == item.id; };
      // A lemma listed already, from any split, is not added twice.
      if (std::any_of(lpi_items_.begin(), lpi_items_.begin() + lpi_total_, listed)) continue;
      other_split_words_.emplace(static_cast<LemmaIdType>(item.id), pos);
      // Placed by psb among the words that take every unfixed letter.
      auto first_group_end = lpi_items_.begin() + longest_num;
      // upper_bound places the item after existing ones of equal psb; longest_num grows so later
      // insertions stay inside the group.
      auto at = std::upper_bound(lpi_items_.begin(), first_group_end, item, lpi_less_psb);
      // Moves the tail up one slot; the loop condition ensures there is room.
      std::copy_backward(at, lpi_items_.begin() + lpi_total_, lpi_items_.begin() + lpi_total_ + 1);
      *at = item;
      ++lpi_total_;
      ++longest_num;
    }
  }
}

// Gathers lemma items from both dictionaries and keeps one per text, the lowest psb, dropping
// unreadable texts and, outside nine-key mode, the text pfullsent. Without sort_by_psb the result
// stays ordered by text.
size_t MatrixSearch::get_lpis(const uint16_t* splid, size_t splid_num, LmaPsbItem* lma_buf,
                              size_t max_lma_buf, const char16_t* pfullsent, bool sort_by_psb) {
  if (splid_num == 0 || splid_num > kMaxLemmaSize || max_lma_buf == 0) return 0;
  size_t num = dict_trie_->get_lpis(splid, static_cast<uint16_t>(splid_num), lma_buf, max_lma_buf);
  num = std::min(num, max_lma_buf);
  if (user_dict_ != nullptr && num < max_lma_buf) {
    size_t more = user_dict_->get_lpis(splid, static_cast<uint16_t>(splid_num), lma_buf + num,
                                       max_lma_buf - num);
    num += std::min(more, max_lma_buf - num);
  }
  if (num == 0) return 0;
  const bool filtering = pfullsent != nullptr && !nine_key_mode_;

  if (splid_num == 1) {
    for (size_t i = 0; i < num; ++i) {
      char16_t tmp[kTmpLemmaBuf];
      size_t len = get_lemma_str(lma_buf[i].id, tmp, kTmpLemmaBuf);
      // hanzi 0 marks a text that is not exactly one character; such items are dropped below.
      lma_buf[i].hanzi = len == 1 ? tmp[0] : 0;
      lma_buf[i].lma_len = 1;
    }
    // Sorted by character, then psb, so the first of each character is its most probable item.
    std::stable_sort(lma_buf, lma_buf + num, [](const LmaPsbItem& a, const LmaPsbItem& b) {
      if (a.hanzi != b.hanzi) return a.hanzi < b.hanzi;
      return a.psb < b.psb;
    });
    // One item per character, the most probable; none for unreadable texts.
    size_t remain = 0;
    for (size_t i = 0; i < num; ++i) {
      if (lma_buf[i].hanzi == 0) continue;
      if (remain > 0 && lma_buf[remain - 1].hanzi == lma_buf[i].hanzi) continue;
      // The sentence of one character is not repeated in the list.
      if (filtering && pfullsent[0] == lma_buf[i].hanzi && pfullsent[1] == 0) continue;
      lma_buf[remain++] = lma_buf[i];
    }
    num = remain;
  } else {
    // Items beyond the scratch buffer's size are not kept.
    size_t pairs = std::min(num, lpsi_scratch_.size());
    for (size_t i = 0; i < pairs; ++i) {
      lpsi_scratch_[i].lpi = lma_buf[i];
      get_lemma_str(lma_buf[i].id, lpsi_scratch_[i].str, kTmpLemmaBuf);
    }
    std::stable_sort(lpsi_scratch_.begin(), lpsi_scratch_.begin() + pairs,
                     [](const LmaPsbStrItem& a, const LmaPsbStrItem& b) {
                       int c = utf16_strcmp(a.str, b.str);
                       if (c != 0) return c < 0;
                       return a.lpi.psb < b.lpi.psb;
                     });
    size_t remain = 0;
    const char16_t* last = nullptr;
    for (size_t i = 0; i < pairs; ++i) {
      const LmaPsbStrItem& it = lpsi_scratch_[i];
      if (it.str[0] == 0) continue;
      // Sorted by text, then psb, so the first of each text is the cheapest and later equal texts
      // are dropped.
      if (last != nullptr && utf16_strcmp(last, it.str) == 0) continue;
      last = it.str;
      if (filtering && utf16_strcmp(it.str, pfullsent) == 0) continue;
      lma_buf[remain++] = it.lpi;
    }
    num = remain;
  }
  if (sort_by_psb) std::stable_sort(lma_buf, lma_buf + num, lpi_less_psb);
  return num;
}

// Finds the record of row step_to whose chain is exactly spl_ids, comparing from the newest
// spelling back. Example: ids {a, b} match a level-2 record with spl_id b whose previous record
// has spl_id a.
PoolPosType MatrixSearch::match_dmi(size_t step_to, const uint16_t* spl_ids, size_t spl_id_num) {
  if (step_to > pys_decoded_len_ || spl_id_num == 0) return kNoPoolPos;
  const LatticeRow& row = matrix_[step_to];
  for (size_t i = 0; i < row.dmi_num; ++i) {
    const size_t pos = row.dmi_pos + i;
    if (pos >= dmi_pool_used_) break;
    const DictMatchInfo* dmi = &dmi_pool_[pos];
    if (dmi->dict_level != spl_id_num) continue;
    bool matched = true;
    for (size_t k = spl_id_num; k > 0; --k) {
      if (dmi->spl_id != spl_ids[k - 1]) {
        matched = false;
        break;
      }
      if (k > 1) {
        if (dmi->dmi_fr >= dmi_pool_used_) {
          matched = false;
          break;
        }
        dmi = &dmi_pool_[dmi->dmi_fr];
      }
    }
    if (matched) return static_cast<PoolPosType>(pos);
  }
  return kNoPoolPos;
}

// Only user lemmas are raised, by one each time.
void MatrixSearch::raise_user_lemma(LemmaIdType id) {
  if (user_dict_ == nullptr || !is_user_lemma(id)) return;
  user_dict_->update_lemma(id, 1, true);
}

void MatrixSearch::update_dict_freq() {
  if (user_dict_ == nullptr) return;
  // After each choice the system dictionary is given the user dictionary's total lemma count.
  dict_trie_->set_total_lemma_count_of_others(user_dict_->get_total_lemma_count());
}

// Choosing candidate 0 fixes the whole sentence; choosing a list item fixes that lemma, switching
// to its split when it came from another split, and replays the letters after it. Both paths teach
// the user dictionary; nine-key mode fixes nothing.
size_t MatrixSearch::choose(size_t cand_id) {
  if (!inited_ || pys_decoded_len_ == 0) return 0;
  // The nine-key road keeps its choices in the panel.
  if (nine_key_mode_) return get_candidate_num();
  // A choice may teach the user dictionary.
  forget_first_spellings();
  MatrixNode* best = best_node_of_last_row();
  if (best == nullptr || cand_id >= get_candidate_num()) return get_candidate_num();

  if (cand_id == 0 || lpi_total_ == 0) {
    // The letter where the last spelling ends.
    const size_t end = spl_start_[spl_id_num_];
    // Already complete: nothing more to fix or to learn.
    if (end > pys_decoded_len_ || fixed_hzs_ >= spl_id_num_) return get_candidate_num();
    // Every spelling becomes fixed and the end row's best node becomes its fixed node.
    fixed_hzs_ = spl_id_num_;
    matrix_[end].mtrx_nd_fixed = best;
    for (size_t i = fixed_lmas_; i < lma_id_num_; ++i) {
      // Lemmas taken with the sentence count as agreeing with the best path, so only earlier
      // choices that differed make try_add_cand0_to_userdict store a phrase.
      fixed_lmas_no1_[i] = 1;
      fixed_lmas_counted_[i] = 0;
    }
    fixed_lmas_ = lma_id_num_;
    lpi_total_ = 0;
    if (lma_id_num_ == 1) {
      // A lone lemma is raised unless an earlier step already counted it.
      if (!fixed_lmas_counted_[0]) raise_user_lemma(lma_id_[0]);
    } else if (lma_id_num_ > 1) {
      try_add_cand0_to_userdict();
    }
    update_dict_freq();
    return get_candidate_num();
  }

  const LmaPsbItem item = lpi_items_[cand_id - 1];
  const size_t lma_len = item.lma_len;
  const auto other = other_split_words_.find(static_cast<LemmaIdType>(item.id));
  if (other != other_split_words_.end()) {
    // A word of another split of the letters: the unfixed spellings become its own.
    uint16_t splids[kMaxLemmaSize];
    uint16_t ends[kMaxLemmaSize];
    if (split_of_chain(other->second, splids, ends) != lma_len ||
        fixed_hzs_ + lma_len >= kMaxRowNum)
      return get_candidate_num();
    // The remembered chain covers every unfixed letter, so the unfixed spellings are replaced by
    // its split and any spelling after it goes.
    for (size_t k = 0; k < lma_len; ++k) {
      spl_id_[fixed_hzs_ + k] = splids[k];
      spl_start_[fixed_hzs_ + k + 1] = ends[k];
    }
    spl_id_num_ = fixed_hzs_ + lma_len;
  }
  if (lma_len == 0 || fixed_hzs_ + lma_len > spl_id_num_ || fixed_lmas_ >= kMaxRowNum - 1) {
    return get_candidate_num();
  }
  // The chosen lemma runs from the end of the fixed part to the end of its lma_len spellings.
  const size_t step_fr = spl_start_[fixed_hzs_];
  const size_t step_to = spl_start_[fixed_hzs_ + lma_len];
  MatrixNode* from = matrix_[step_fr].mtrx_nd_fixed;
  // A word of another split uses its remembered record; otherwise the record of step_to with these
  // spellings.
  const PoolPosType dmi_fr = other != other_split_words_.end()
                                 ? other->second
                                 : match_dmi(step_to, spl_id_ + fixed_hzs_, lma_len);
  if (from == nullptr || dmi_fr == kNoPoolPos || step_to > pys_decoded_len_)
    return get_candidate_num();

  const size_t old_len = pys_decoded_len_;
  // Whether the chosen lemma is the best path's next one; recorded so sentence teaching can tell
  // user choices from accepted ones.
  const bool agrees = fixed_lmas_ < lma_id_num_ && lma_id_[fixed_lmas_] == item.id;
  // Trims to step_to and empties that row, so the single fixed node can go at its pool position.
  reset_search(step_to, false, true);

  LatticeRow& row = matrix_[step_to];
  if (row.mtrx_nd_pos >= kMtrxNdPoolSize) {
    reset_search0();
    return 0;
  }
  // The row holds exactly this node, fixed, and the pool ends right after it.
  MatrixNode& nd = mtrx_nd_pool_[row.mtrx_nd_pos];
  nd.id = item.id;
  nd.score = from->score + item.psb;
  nd.from = from;
  nd.dmi_fr = dmi_fr;
  nd.step = static_cast<uint16_t>(step_to);
  row.mtrx_nd_num = 1;
  row.mtrx_nd_fixed = &nd;
  mtrx_nd_pool_used_ = row.mtrx_nd_pos + 1;

  raise_user_lemma(item.id);
  fixed_lmas_no1_[fixed_lmas_] = agrees ? 1 : 0;
  fixed_lmas_counted_[fixed_lmas_] = is_user_lemma(item.id) ? 1 : 0;
  lma_id_[fixed_lmas_] = item.id;
  lma_start_[fixed_lmas_ + 1] = static_cast<uint16_t>(lma_start_[fixed_lmas_] + lma_len);
  ++fixed_lmas_;
  fixed_hzs_ += lma_len;
  lma_id_num_ = fixed_lmas_;

  // Replays the letters after the lemma; the row's fixed node makes the lattice grow from it
  // alone.
  readd_letters(step_to, old_len);
  get_spl_start_id();
  // Spellings remain to choose: list their lemmas; otherwise the sentence is complete.
  if (fixed_hzs_ < spl_id_num_) {
    prepare_candidates();
  } else {
    lpi_total_ = 0;
    // A sentence completed lemma by lemma teaches as much as one accepted whole.
    try_add_cand0_to_userdict();
  }
  update_dict_freq();
  return get_candidate_num();
}

bool MatrixSearch::is_candidate_choose_full(size_t lma_item_index) {
  if (!inited_ || lma_item_index >= lpi_total_) return false;
  // True when choosing this item fixes every remaining spelling.
  return fixed_hzs_ + lpi_items_[lma_item_index].lma_len >= spl_id_num_;
}

size_t MatrixSearch::cancel_last_choice() {
  if (!inited_ || pys_decoded_len_ == 0) return 0;
  if (fixed_hzs_ == 0) return get_candidate_num();

  // Back to the fixed row before the last one (the start row at least).
  size_t hzs = fixed_hzs_ - 1;
  while (hzs > 0 && matrix_[spl_start_[hzs]].mtrx_nd_fixed == nullptr) --hzs;
  size_t lmas = 0;
  while (lmas < fixed_lmas_ && lma_start_[lmas] < hzs) ++lmas;
  // The row must also begin a lemma; otherwise all choices are undone.
  if (lma_start_[lmas] != hzs) {
    hzs = 0;
    lmas = 0;
  }
  const size_t old_len = pys_decoded_len_;
  const size_t step = spl_start_[hzs];
  fixed_hzs_ = hzs;
  fixed_lmas_ = lmas;
  if (step == 0) {
    // Saved because reset_search0 zeroes pys_.
    char saved[kMaxRowNum];
    std::memcpy(saved, pys_, sizeof(saved));
    reset_search0();
    std::memcpy(pys_, saved, sizeof(saved));
  } else {
    // The fixed counts were lowered first, so fixed_end_pos equals step and reset_search only
    // trims to that row.
    reset_search(step, false, false);
  }
  // Replays every letter after the kept fixed row.
  readd_letters(pys_decoded_len_, old_len);
  get_spl_start_id();
  prepare_candidates();
  return get_candidate_num();
}

// Walks the fixed lemmas in runs whose spellings fit kMaxLemmaSize. A run is stored as a phrase
// only when some lemma in it differed from the best path, and the last run needs more than one
// spelling. Example: lemmas of 2 and 2 spellings with a limit of 3: at the second lemma the run
// would reach 4, so the first run closes there and a new one starts.
void MatrixSearch::try_add_cand0_to_userdict() {
  if (user_dict_ == nullptr) return;
  size_t lma_from = 0;
  bool modified = false;
  for (size_t pos = 0; pos < fixed_lmas_; ++pos) {
    if (static_cast<size_t>(lma_start_[pos + 1] - lma_start_[lma_from]) > kMaxLemmaSize) {
      // A run of one lemma is refused by add_lma_to_userdict.
      if (modified) add_lma_to_userdict(lma_from, pos);
      lma_from = pos;
      modified = false;
    }
    if (!fixed_lmas_no1_[pos]) modified = true;
  }
  if (modified && lma_start_[fixed_lmas_] - lma_start_[lma_from] > 1) {
    add_lma_to_userdict(lma_from, fixed_lmas_);
  }
}

bool MatrixSearch::add_lma_to_userdict(size_t lma_from, size_t lma_to) {
  // Concatenates the texts and spellings of lemmas lma_from up to lma_to and stores them as one
  // user lemma with count 1; user lemmas in the range are raised once each on the way.
  if (lma_to <= lma_from || lma_to - lma_from < 2 || user_dict_ == nullptr) return false;
  char16_t word[kTmpLemmaBuf];
  uint16_t spl_ids[kMaxLemmaSize];
  size_t word_len = 0;
  for (size_t pos = lma_from; pos < lma_to; ++pos) {
    const LemmaIdType id = lma_id_[pos];
    if (is_user_lemma(id) && !fixed_lmas_counted_[pos]) {
      raise_user_lemma(id);
      fixed_lmas_counted_[pos] = 1;
    }
    const size_t lma_len = lma_start_[pos + 1] - lma_start_[pos];
    if (lma_len == 0 || word_len + lma_len > kMaxLemmaSize) return false;
    char16_t tmp[kTmpLemmaBuf];
    // Each lemma must have one character per spelling, or the phrase is not stored.
    if (get_lemma_str(id, tmp, kTmpLemmaBuf) != lma_len) return false;
    uint16_t ids[kMaxLemmaSize];
    std::memcpy(ids, spl_id_ + lma_start_[pos], lma_len * sizeof(uint16_t));
    // The path's spelling ids are used as they are when all are full; otherwise the dictionary
    // gives the lemma's own.
    if (get_lemma_splids(id, ids, lma_len, true) != lma_len) return false;
    std::memcpy(word + word_len, tmp, lma_len * sizeof(char16_t));
    std::memcpy(spl_ids + word_len, ids, lma_len * sizeof(uint16_t));
    word_len += lma_len;
  }
  word[word_len] = 0;
  return user_dict_->put_lemma(word, spl_ids, static_cast<uint16_t>(word_len), 1) != 0;
}

// ---------------------------------------------------------------------------
// Nine-key road.

void MatrixSearch::clip_pinyin(size_t syl_num, const char* pinyin, char* buf) {
  // Copies the first syl_num syllables of pinyin, stopping before the syl_num-th apostrophe.
  // Example: "ni'hao'ma" with 2 gives "ni'hao". syl_num 0 never matches, so the whole string is
  // copied, up to kMaxNineKeyPinyin letters; buf needs one unit more.
  if (pinyin == nullptr || buf == nullptr) return;
  size_t seps = 0;
  size_t n = 0;
  for (; n < kMaxNineKeyPinyin && pinyin[n] != '\0'; ++n) {
    if (pinyin[n] == '\'' && ++seps == syl_num) break;
  }
  std::memcpy(buf, pinyin, n);
  buf[n] = '\0';
}

char* MatrixSearch::get_lemma_pinyin(LemmaIdType id, char* buf, size_t max_len) {
  if (buf == nullptr || max_len == 0) return buf;
  buf[0] = '\0';
  // At most 20 spellings are read; the text is cut to fit the buffer.
  uint16_t splids[20] = {};
  size_t num = get_lemma_splids(id, splids, 20, false);
  size_t pos = 0;
  for (size_t i = 0; i < num && pos + 1 < max_len; ++i) {
    if (i > 0) buf[pos++] = '\'';
    const char* s = spl_trie_->get_spelling_str(splids[i]);
    for (; s != nullptr && *s != '\0' && pos + 1 < max_len; ++s) buf[pos++] = *s;
  }
  buf[pos] = '\0';
  return buf;
}

// Compares the key digits of the lemma's pinyin with the typed ones. Example: 4 typed keys against
// a lemma of 6 give kMatchPrefix when all 4 agree and 3 when the fourth differs; equal length with
// all agreeing gives kMatchWhole.
int MatrixSearch::get_match_count(LemmaIdType id, const char* pinyin) {
  if (pinyin == nullptr) return 0;
  char lemma_py[kMaxNineKeyPinyin + 1];
  get_lemma_pinyin(id, lemma_py, sizeof(lemma_py));
  char lemma_keys[kMaxNineKeyPinyin];
  char typed_keys[kMaxNineKeyPinyin];
  size_t lemma_n = to_key_digits(lemma_py, lemma_keys, kMaxNineKeyPinyin);
  size_t typed_n = to_key_digits(pinyin, typed_keys, kMaxNineKeyPinyin);
  size_t common = 0;
  while (common < typed_n && common < lemma_n && lemma_keys[common] == typed_keys[common]) ++common;
  if (common < typed_n) return static_cast<int>(common);
  return lemma_n == typed_n ? kMatchWhole : kMatchPrefix;
}

bool MatrixSearch::decode_nine_key_string(const char* typed) {
  const size_t len = strnlen(typed, kMaxPinyinLetters);
  // The lattice of the letters this string shares with the one decoded before is kept: the
  // likely spellings of one digit string mostly differ only in their last syllables.
  size_t same = 0;
  while (same < pys_decoded_len_ && same < len && pys_[same] == typed[same]) ++same;
  // Trimming also drops what a refused letter of the last string left behind.
  if (same == 0) {
    // Nothing is shared: a full reset, which also clears the letters.
    reset_search0();
  } else {
    trim_to_row(same, false);
  }
  std::memcpy(pys_ + same, typed + same, len - same);
  // Zeroing the tail lets add_char see '\0' after the last letter.
  std::memset(pys_ + len, 0, sizeof(pys_) - len);
  bool whole = true;
  for (size_t pos = pys_decoded_len_; pos < len; ++pos) {
    if (!add_char(pys_[pos])) {
      whole = false;
      break;
    }
  }
  get_spl_start_id();
  // True only when every letter was added and the last row has a node.
  return whole && best_node_of_last_row() != nullptr;
}

// Decodes one slot's string, lists its lemmas, and merges them into the pool: the sentence as a
// lemma of its own when it is one, then each item, merged by id or, for single characters, by
// character. New items join while the pool is short, or beyond that when they beat the last kept
// item; the pool is then sorted and cut to kNineKeyKept.
void MatrixSearch::process_nine_key_string(size_t slot, size_t count,
                                           std::vector<NineKeyPoolItem>& pool) {
  const char* typed = nine_key_slots_[slot].str;
  decode_nine_key_string(typed);
  prepare_candidates();
  if (lpi_total_ == 0) return;

  // The sentence joins the pool as a lemma of its own when it is one.
  char16_t sent[kMaxLemmaSize];
  size_t sent_len = 0;
  if (get_candidate0(sent, kMaxLemmaSize, &sent_len, false) != nullptr && sent_len > 0) {
    MatrixNode* best = best_node_of_last_row();
    // A one-character sentence is its best node's lemma; a longer one is looked up by text in the
    // system dictionary.
    LemmaIdType id = sent_len == 1
                         ? (best != nullptr ? best->id : 0)
                         : dict_trie_->get_lemma_id(sent, static_cast<uint16_t>(sent_len));
    auto found = std::find_if(pool.begin(), pool.end(),
                              [id](const NineKeyPoolItem& r) { return r.lpi.id == id; });
    // A sentence already pooled only takes this string as its slot.
    if (id != 0 && found != pool.end()) {
      found->slot = static_cast<uint16_t>(slot);
    } else if (id != 0 && id != lpi_items_[0].id && is_system_lemma(id) &&
               pool.size() < kNineKeyPoolSize) {
      NineKeyPoolItem rec{};
      rec.lpi.id = id;
      rec.lpi.lma_len = static_cast<uint32_t>(sent_len);
      // The unigram psb, clamped into the 16-bit field.
      float psb = NGram::get_instance().get_uni_psb(id);
      rec.lpi.psb = static_cast<uint16_t>(std::clamp(psb, 0.0f, 65535.0f));
      rec.lpi.hanzi = sent_len == 1 ? sent[0] : 0;
      rec.lpi.pinyin = nullptr;
      rec.slot = static_cast<uint16_t>(slot);
      rec.match = get_match_count(id, typed);
      pool.push_back(rec);
    }
  }

  // Every lemma item, matched against the last string of the search.
  const char* last = nine_key_slots_[count - 1].str;
  std::unordered_map<LemmaIdType, size_t> by_id;
  std::unordered_map<char16_t, size_t> by_hanzi;
  by_id.reserve(pool.size() * 2 + lpi_total_);
  for (size_t i = 0; i < pool.size(); ++i) {
    by_id.emplace(static_cast<LemmaIdType>(pool[i].lpi.id), i);
    if (pool[i].lpi.lma_len == 1 && pool[i].lpi.hanzi != 0)
      by_hanzi.emplace(static_cast<char16_t>(pool[i].lpi.hanzi), i);
  }
  for (size_t k = 0; k < lpi_total_; ++k) {
    const LmaPsbItem& item = lpi_items_[k];
    const int match = get_match_count(item.id, last);
    // Looked up by id first; a single character falls back to any pooled item of the same
    // character.
    size_t dup = SIZE_MAX;
    if (auto it = by_id.find(static_cast<LemmaIdType>(item.id)); it != by_id.end()) {
      dup = it->second;
    } else if (item.lma_len == 1 && item.hanzi != 0) {
      if (auto ht = by_hanzi.find(item.hanzi); ht != by_hanzi.end()) dup = ht->second;
    }
    // A duplicate takes this string's match, psb and slot, so a later slot overrides an earlier
    // one.
    if (dup != SIZE_MAX) {
      NineKeyPoolItem& rec = pool[dup];
      rec.match = match;
      rec.lpi.psb = item.psb;
      rec.slot = static_cast<uint16_t>(slot);
      continue;
    }
    bool append = pool.size() < kNineKeyKept;
    if (!append && pool.size() < kNineKeyPoolSize) {
      // After the last sort, this is the last item that would be kept.
      const NineKeyPoolItem& cut = pool[kNineKeyKept - 1];
      append = get_score(item, match) > get_score(cut.lpi, cut.match);
    }
    if (!append) continue;
    NineKeyPoolItem rec{};
    rec.lpi = item;
    rec.lpi.pinyin = nullptr;
    rec.slot = static_cast<uint16_t>(slot);
    rec.match = match;
    // The indexes grow with the pool, so duplicates within this list merge too.
    by_id.emplace(static_cast<LemmaIdType>(item.id), pool.size());
    if (item.lma_len == 1 && item.hanzi != 0) by_hanzi.emplace(item.hanzi, pool.size());
    pool.push_back(rec);
  }
  std::stable_sort(pool.begin(), pool.end(),
                   [](const NineKeyPoolItem& a, const NineKeyPoolItem& b) {
                     return cmp_lpi_pavona(&a, &b) < 0;
                   });
  // The stable sort keeps insertion order among equal items before the cut.
  if (pool.size() > kNineKeyKept) pool.resize(kNineKeyKept);
}

// Removes the list items whose text equals the sentence, so a sentence shown as candidate 0 does
// not appear again in the list.
void MatrixSearch::drop_sentence_from_list() {
  char16_t sent[kTmpLemmaBuf];
  size_t sent_len = 0;
  if (get_candidate0(sent, kTmpLemmaBuf, &sent_len, false) == nullptr || sent_len == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < nine_key_num_; ++i) {
    char16_t word[kTmpLemmaBuf];
    const LmaPsbItem& item = nine_key_items_[i];
    if (item.lma_len == sent_len && write_item_text(item, word, kTmpLemmaBuf) != nullptr &&
        utf16_strcmp(word, sent) == 0)
      continue;
    nine_key_items_[kept++] = item;
  }
  nine_key_num_ = kept;
}

size_t MatrixSearch::search_9key(const pinyin_slot* slots, size_t count, size_t /*max_len*/) {
  // max_len is ignored; with no sentence, the last string's decoding serves as one.
  return search_nine_key(slots, count, {});
}

size_t MatrixSearch::search_nine_key(const pinyin_slot* slots, size_t count,
                                     const std::string& sentence) {
  if (!inited_ || slots == nullptr) return 0;
  nine_key_mode_ = true;
  // Slots beyond kMaxNineKeySlots are ignored.
  count = std::min(count, kMaxNineKeySlots);
  std::vector<NineKeyPoolItem> pool;
  pool.reserve(kNineKeyPoolSize);
  std::memset(nine_key_slots_, 0, sizeof(nine_key_slots_));
  for (size_t i = 0; i < count; ++i) {
    bounded_copy(nine_key_slots_[i].str, slots[i].str, kMaxNineKeyPinyin);
  }
  reset_search0();
  DigitPinyinConverter& conv = DigitPinyinConverter::get_instance();
  for (size_t i = 0; i < count; ++i) {
    // Apart from the last four, strings whose converter frequency is below the threshold are
    // skipped. Example: with 10 strings, 0 to 5 may be skipped and 6 to 9 are always processed.
    if (i + 4 < count && conv.get_pinyin_freq(nine_key_slots_[i].str) < 0.0001f) continue;
    process_nine_key_string(i, count, pool);
  }

  // The sentence: the digit lattice's spelling, decoded with its words. Without one, or when it
  // does not decode whole, it is the last string's.
  const bool sentence_whole = !sentence.empty() && decode_nine_key_string(sentence.c_str());
  // The lattice is left holding the sentence's decoding, which get_candidate0 reads.
  if (!sentence_whole && count > 0) decode_nine_key_string(nine_key_slots_[count - 1].str);

  nine_key_num_ = 0;
  for (const NineKeyPoolItem& rec : pool) {
    if (nine_key_num_ >= kNineKeyKept) break;
    LmaPsbItem item = rec.lpi;
    // The pinyin points into nine_key_slots_, which the next nine-key search overwrites.
    item.pinyin = nine_key_slots_[rec.slot].str;
    nine_key_items_[nine_key_num_++] = item;
  }
  first_clipped_ = false;
  if (nine_key_num_ > 0) {
    char clipped[kMaxNineKeyPinyin + 1];
    clip_pinyin(nine_key_items_[0].lma_len, nine_key_items_[0].pinyin, clipped);
    // The first item covers fewer syllables than its string: the sentence leads. Example: an item
    // of 2 spellings from "ni'hao'ma" clips to "ni'hao".
    first_clipped_ = std::strlen(clipped) < std::strlen(nine_key_items_[0].pinyin);
    // A sentence of several words goes before the list's first word when it reads otherwise; of
    // one word it is a word of the list, whose order stands.
    if (!first_clipped_ && sentence_whole && lma_id_num_ > 1) {
      char16_t sent[kTmpLemmaBuf];
      char16_t word[kTmpLemmaBuf];
      size_t sent_len = 0;
      if (get_candidate0(sent, kTmpLemmaBuf, &sent_len, false) != nullptr &&
          write_item_text(nine_key_items_[0], word, kTmpLemmaBuf) != nullptr &&
          utf16_strcmp(sent, word) != 0)
        first_clipped_ = true;
    }
    if (first_clipped_) drop_sentence_from_list();
  }
  return nine_key_num_;
}

size_t MatrixSearch::search2(const char* py, size_t py_len, int key) {
  if (!inited_ || py == nullptr) return 0;
  if (key == -1) {
    // Clears the previous input entirely, so nothing of the previous input's lattice is reused.
    pys_decoded_len_ = 0;
    reset_search0();
    return search(py, py_len);
  }
  static constexpr const char* kKeyLetters[10] = {nullptr, nullptr, "cba",  "fed", "gih",
                                                  "jkl",   "mon",   "pqrs", "vut", "wxyz"};
  // An invalid key leaves nine-key mode off and nothing decoded.
  if (key < 2 || key > 9) {
    reset_search0();
    nine_key_mode_ = false;
    return 0;
  }
  nine_key_mode_ = true;
  reset_search0();
  nine_key_num_ = 0;
  std::memset(nine_key_slots_, 0, sizeof(nine_key_slots_));
  const char* letters = kKeyLetters[key];
  // Each letter of the key's string is decoded alone, in the order the table lists them.
  for (size_t j = 0; letters[j] != '\0'; ++j) {
    reset_search0();
    nine_key_slots_[j].str[0] = letters[j];
    // pys_ holds just this letter with its terminator, as add_char reads it.
    pys_[0] = letters[j];
    pys_[1] = '\0';
    // A refused letter contributes nothing.
    if (!add_char(letters[j])) continue;
    get_spl_start_id();
    prepare_candidates();
    // At most kOneKeyItemsPerLetter items per letter.
    size_t take = std::min(lpi_total_, kOneKeyItemsPerLetter);
    for (size_t k = 0; k < take && nine_key_num_ < kNineKeyListSize; ++k) {
      LmaPsbItem item = lpi_items_[k];
      item.pinyin = nine_key_slots_[j].str;
      nine_key_items_[nine_key_num_++] = item;
    }
  }
  // Items from the different letters are ordered together by per-character psb.
  std::stable_sort(nine_key_items_.begin(), nine_key_items_.begin() + nine_key_num_,
                   lpi_less_unified_psb);
  first_clipped_ = false;
  return nine_key_num_;
}

size_t MatrixSearch::search_digit(const char* fixed_pinyin, const char* digits) {
  if (!inited_ || digits == nullptr) return 0;
  search_digit_list(fixed_pinyin, digits);
  if (fixed_pinyin == nullptr || fixed_pinyin[0] == '\0') add_first_spelling_words(digits);
  // The candidates to read: a sentence that leads comes before the whole list.
  return nine_key_num_ + (first_clipped_ ? 1 : 0);
}

size_t MatrixSearch::search_digit_list(const char* fixed_pinyin, const char* digits) {
  DigitPinyinConverter& conv = DigitPinyinConverter::get_instance();
  const size_t total = conv.convert(digits);
  const size_t m = std::min(total, kMaxNineKeySlots);
  // Zeroed so unused slots hold empty strings.
  pinyin_slot slots[kMaxNineKeySlots] = {};
  const size_t fixed_len = fixed_pinyin == nullptr ? 0 : strnlen(fixed_pinyin, kMaxNineKeyPinyin);
  if (m == 0) {
    // No conversion: the fixed pinyin alone, possibly empty, is searched as one string.
    bounded_copy(slots[0].str, fixed_pinyin, kMaxNineKeyPinyin);
    return search_9key(slots, 1, kMaxNineKeyPinyin);
  }
  // The sentence's spelling, chosen with its words on the digit lattice; none when the digits
  // do not fit the decoder whole.
  const std::string sentence = decode_digit_lattice(fixed_pinyin, fixed_len, digits);
  for (size_t r = 0; r < m; ++r) {
    // Slots fill in reverse, so the converter's result 0 lands in the last slot, the string every
    // item is matched against and the fallback sentence.
    char* dest = slots[m - 1 - r].str;
    char converted[kMaxNineKeyPinyin + 1] = {};
    conv.get_pinyin(r, converted, kMaxNineKeyPinyin);
    if (fixed_len == 0) {
      bounded_copy(dest, converted, kMaxNineKeyPinyin);
      continue;
    }
    size_t pos = bounded_copy(dest, fixed_pinyin, kMaxNineKeyPinyin);
    // When the fixed pinyin fills the slot, no separator or converted spelling follows it.
    if (pos < kMaxNineKeyPinyin) {
      dest[pos++] = '\'';
      pos += bounded_copy(dest + pos, converted, kMaxNineKeyPinyin - pos);
    }
    dest[pos] = '\0';
  }
  return search_nine_key(slots, m, sentence);
}

char16_t* MatrixSearch::get_candidate2(size_t cand_id, char16_t* cand_str, size_t max_len) {
  if (!inited_ || cand_str == nullptr) return nullptr;
  size_t len = 0;
  // With an empty list every cand_id gives the sentence; with first_clipped_ only candidate 0
  // does.
  if (nine_key_num_ == 0 || (first_clipped_ && cand_id == 0)) {
    return get_candidate0(cand_str, max_len, &len, false);
  }
  // Example: with the sentence leading, candidate 3 is list item 2.
  const size_t idx = first_clipped_ ? cand_id - 1 : cand_id;
  if (idx >= nine_key_num_) return nullptr;
  return write_item_text(nine_key_items_[idx], cand_str, max_len);
}

char16_t* MatrixSearch::get_candidate_with_pinyin(size_t cand_id, char16_t* cand_str,
                                                  size_t max_len, char* pinyin,
                                                  size_t pinyin_max_len) {
  char16_t* text = get_candidate2(cand_id, cand_str, max_len);
  if (pinyin == nullptr || pinyin_max_len == 0) return text;
  pinyin[0] = '\0';
  if (text == nullptr) return nullptr;
  if (nine_key_num_ == 0 || (first_clipped_ && cand_id == 0)) {
    // The sentence's pinyin is the decoded letters, cut to fit.
    size_t n = std::min(pys_decoded_len_, pinyin_max_len - 1);
    std::memcpy(pinyin, pys_, n);
    pinyin[n] = '\0';
    return text;
  }
  const LmaPsbItem& item = nine_key_items_[first_clipped_ ? cand_id - 1 : cand_id];
  char clipped[kMaxNineKeyPinyin + 1] = {};
  clip_pinyin(item.lma_len, item.pinyin, clipped);
  // bounded_copy writes at most pinyin_max_len - 1 letters and the terminator.
  bounded_copy(pinyin, clipped, pinyin_max_len - 1);
  return text;
}

uint16_t MatrixSearch::get_candidate_in_first_with_psb(size_t cand_id, char16_t* cand_str,
                                                       size_t max_len) {
  if (!inited_ || cand_str == nullptr) return 0;
  // Here candidate 0 is always the sentence, whether or not it leads in the list; its psb is
  // reported as 0.
  if (cand_id == 0) {
    size_t len = 0;
    get_candidate0(cand_str, max_len, &len, false);
    return 0;
  }
  if (cand_id - 1 >= nine_key_num_) return 0;
  const LmaPsbItem& item = nine_key_items_[cand_id - 1];
  if (write_item_text(item, cand_str, max_len) == nullptr) return 0;
  return item.psb;
}

// Fills dep->splids from 0 to the chain's level, oldest spelling first, by walking dmi_fr links
// back from dmi; false when a link leaves the used part of the pool.
bool MatrixSearch::chain_spellings(const DictMatchInfo* dmi, DictExtPara* dep) const {
  const DictMatchInfo* walk = dmi;
  for (size_t k = dmi->dict_level; k > 0; --k) {
    dep->splids[k - 1] = walk->spl_id;
    if (k > 1) {
      if (walk->dmi_fr >= dmi_pool_used_) return false;
      walk = &dmi_pool_[walk->dmi_fr];
    }
  }
  return true;
}

}  // namespace pavona::engine
