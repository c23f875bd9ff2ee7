/*
 * Loads and queries the system lemma list: lemma texts grouped by length, with a lemma's id
 * following from its place, plus a sorted index of each character's readings. load_list reads a
 * count, the start_pos_ and start_id_ tables, the indexed characters, their packed spelling ids
 * and the text buffer. It then runs validate() to check the tables against each other and against
 * the spelling trie, and sets initialized_ only if that passes. Each length group is sorted, so
 * get_lemma_id and predict use binary search. An id becomes text by arithmetic: offset =
 * start_pos_[len-1] + (id - start_id_[len-1]) * len. get_lemma_str, get_lemma_id,
 * get_splids_for_hanzi and predict return 0 until a load succeeds.
 */
#include "engine/dictlist.h"

#include <algorithm>
#include <iterator>

#include "engine/dictfile.h"
#include "engine/ngram.h"
#include "engine/utf16util.h"

namespace pavona::engine {

// Points at the shared spelling trie, which validate() and the reading lookups consult; DictTrie
// loads that trie's section before this list's.
DictList::DictList() : spl_trie_(&SpellingTrie::get_cpinstance()) {}

// Compares lexicographically by code unit value. The units are read through the packed TextUnit
// because the text buffer may lie at any alignment in the file.
int DictList::compare_text(const TextUnit* a, const TextUnit* b, size_t n) {
  for (size_t pos = 0; pos < n; ++pos) {
    if (a[pos].value != b[pos].value) return a[pos].value < b[pos].value ? -1 : 1;
  }
  return 0;
}

int DictList::compare_text(const TextUnit* a, const char16_t* b, size_t n, bool to_zero) {
  for (size_t pos = 0; pos < n; ++pos) {
    if (a[pos].value != b[pos]) return a[pos].value < b[pos] ? -1 : 1;
    // With to_zero, a zero unit that both texts share ends the comparison as equal, so units after
    // a terminator are ignored.
    if (to_zero && a[pos].value == 0) return 0;
  }
  return 0;
}

DictList::~DictList() { free_resource(); }

// Returns to the unloaded state; clearing a DictArray also drops its reference to the file buffer.
void DictList::free_resource() {
  initialized_ = false;
  scis_num_ = 0;
  scis_hz_.clear();
  scis_splid_.clear();
  buf_.clear();
  std::fill(std::begin(start_pos_), std::end(start_pos_), 0u);
  std::fill(std::begin(start_id_), std::end(start_id_), 0u);
}

bool DictList::load_list(FILE* fp) {
  return load_from_file(fp, [this](DictFileReader& reader) { return load_list(reader); });
}

bool DictList::load_list(DictFileReader& reader) {
  // Freed first so that a failed load leaves an empty list rather than a mix of old and new
  // tables.
  free_resource();
  uint32_t scis_num = 0;
  if (!reader.read_u32(&scis_num)) return false;
  // Both tables have kMaxLemmaSize + 1 entries: entry len is where length len + 1 begins, and the
  // last entry is the end.
  for (auto& pos : start_pos_) {
    if (!reader.read_u32(&pos)) return false;
  }
  for (auto& id : start_id_) {
    if (!reader.read_u32(&id)) return false;
  }
  std::vector<uint16_t> splids;
  // has(scis_num, 4) checks for both the 2-byte characters and the 2-byte spelling ids before
  // either is read. The text buffer holds start_pos_[kMaxLemmaSize] units, the end of the last
  // group.
  if (!reader.has(scis_num, 4) || !reader.read_array(scis_num, &scis_hz_) ||
      !reader.read_u16_array(&splids, scis_num) ||
      !reader.read_array(start_pos_[kMaxLemmaSize], &buf_)) {
    free_resource();
    return false;
  }
  scis_num_ = scis_num;
  scis_splid_.resize(scis_num);
  for (size_t i = 0; i < scis_num; ++i) {
    // The low 5 bits hold the half id and the upper 11 bits the full id: 0x0123 gives half 3 and
    // full 9.
    scis_splid_[i].half_splid = splids[i] & 0x1f;
    scis_splid_[i].full_splid = splids[i] >> 5;
  }
  // validate() runs after scis_num_ is set, because its character loop is bounded by scis_num_.
  if (!validate()) {
    free_resource();
    return false;
  }
  initialized_ = true;
  return true;
}

bool DictList::validate() const {
  // Groups: lemmas of length L fill whole L-unit slots, and every group's
  // id range matches its size.
  if (start_pos_[0] != 0 || start_id_[0] < kSysDictIdStart) return false;
  for (size_t len = 1; len <= kMaxLemmaSize; ++len) {
    if (start_pos_[len] < start_pos_[len - 1] || start_id_[len] < start_id_[len - 1]) return false;
    const uint64_t units = start_pos_[len] - start_pos_[len - 1];
    // Worked case for length 2: positions 10 to 30 give 20 units, which is 10 lemmas, so start_id_
    // must rise by exactly 10. The 64-bit values keep the id difference from wrapping.
    if (units % len != 0 || units / len != uint64_t{start_id_[len]} - start_id_[len - 1]) {
      return false;
    }
    const TextUnit* group = buf_.data() + start_pos_[len - 1];
    for (uint64_t k = 1; k < units / len; ++k) {
      // Adjacent lemmas must not descend, which the binary searches in get_lemma_id and predict
      // rely on.
      if (compare_text(group + (k - 1) * len, group + k * len, len) > 0) return false;
    }
  }
  if (start_id_[kMaxLemmaSize] - 1 > kSysDictIdEnd) return false;

  // Character index: ascending characters, readings known to the trie.
  for (size_t i = 0; i < scis_num_; ++i) {
    // Ascending order serves find_hanzi's lower_bound; equal neighbours are allowed, one per
    // reading of a character.
    if (i > 0 && scis_hz_[i] < scis_hz_[i - 1]) return false;
    const uint16_t full = scis_splid_[i].full_splid;
    if (!spl_trie_->is_full_id(full) ||
        spl_trie_->full_to_half(full) != scis_splid_[i].half_splid) {
      return false;
    }
  }
  return true;
}

uint16_t DictList::get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) {
  // A str_max of 1 or less leaves no room for one unit plus the terminator.
  if (!initialized_ || id_lemma >= start_id_[kMaxLemmaSize] || str_buf == nullptr || str_max <= 1) {
    return 0;
  }
  // len < str_max keeps room for the terminator: with str_max 3, only lemmas of length 1 and 2 can
  // be copied.
  for (uint16_t len = 1; len <= kMaxLemmaSize && len < str_max; ++len) {
    if (id_lemma >= start_id_[len - 1] && id_lemma < start_id_[len]) {
      // With start_pos_[1] = 40, start_id_[1] = 520, id 523 and len 2: offset = 40 + 3 * 2 = 46.
      const size_t offset = start_pos_[len - 1] + size_t{id_lemma - start_id_[len - 1]} * len;
      for (uint16_t i = 0; i < len; ++i) str_buf[i] = buf_[offset + i].value;
      str_buf[len] = u'\0';
      return len;
    }
  }
  return 0;
}

LemmaIdType DictList::get_lemma_id(const char16_t* str, uint16_t str_len) {
  if (!initialized_ || str == nullptr || str_len == 0 || str_len > kMaxLemmaSize) return 0;
  const TextUnit* group = buf_.data() + start_pos_[str_len - 1];
  const size_t num = (start_pos_[str_len] - start_pos_[str_len - 1]) / str_len;
  // The first lemma of this length not before the text: its id when it is the text.
  size_t low = 0;
  size_t high = num;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (compare_text(group + mid * str_len, str, str_len) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // 0 reports that no lemma of this length has exactly this text.
  if (low == num || compare_text(group + low * str_len, str, str_len) != 0) return 0;
  return start_id_[str_len - 1] + static_cast<LemmaIdType>(low);
}

long DictList::find_hanzi(char16_t hanzi) const {
  // Because scis_hz_ is sorted, lower_bound gives the first entry for the character, and its
  // readings follow contiguously.
  const auto it = std::lower_bound(scis_hz_.begin(), scis_hz_.end(), hanzi);
  if (it == scis_hz_.end() || *it != hanzi) return -1;
  return static_cast<long>(it - scis_hz_.begin());
}

uint16_t DictList::get_splids_for_hanzi(char16_t hanzi, uint16_t half_splid, uint16_t* splids,
                                        uint16_t max_splids) {
  if (!initialized_ || splids == nullptr || max_splids == 0) return 0;
  const long first = find_hanzi(hanzi);
  if (first < 0) return 0;
  size_t end = static_cast<size_t>(first);
  while (end < scis_num_ && scis_hz_[end] == hanzi) ++end;

  uint16_t found_num = 0;
  auto take = [&](size_t pos) {
    // One place stays spare, as callers expect.
    if (found_num + 1 < max_splids) splids[found_num++] = scis_splid_[pos].full_splid;
  };
  if (half_splid == 0) {
    for (size_t pos = first; pos < end; ++pos) take(pos);
    return found_num;
  }
  // Strict mode applies when some reading has exactly this half id: then only those readings
  // count. Otherwise the trie's half/full compatibility test decides.
  bool strict = false;
  for (size_t pos = first; pos < end; ++pos) {
    if (scis_splid_[pos].half_splid == half_splid) strict = true;
  }
  for (size_t pos = first; pos < end; ++pos) {
    const bool match =
        strict ? scis_splid_[pos].half_splid == half_splid
               : spl_trie_->half_full_compatible(half_splid, scis_splid_[pos].full_splid);
    if (match) take(pos);
  }
  return found_num;
}

size_t DictList::predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                         size_t npre_max, size_t b4_used) {
  if (!initialized_ || last_hzs == nullptr || npre_items == nullptr || hzs_len == 0 ||
      hzs_len > kMaxPredictSize) {
    return 0;
  }
  const NGram& ngram = NGram::get_instance();
  size_t item_num = 0;
  // Word lengths grow from hzs_len + 1 to kMaxLemmaSize. With hzs_len 2, groups 3 to 8 are
  // searched, predicting 1 to 6 more characters.
  for (uint16_t pre_len = 1; pre_len + hzs_len <= kMaxLemmaSize && item_num < npre_max; ++pre_len) {
    const uint16_t word_len = hzs_len + pre_len;
    const TextUnit* group = buf_.data() + start_pos_[word_len - 1];
    const size_t num = (start_pos_[word_len] - start_pos_[word_len - 1]) / word_len;
    // First lemma whose leading characters are the given ones.
    size_t low = 0;
    size_t high = num;
    while (low < high) {
      const size_t mid = (low + high) / 2;
      // Only the first hzs_len units are compared, so this finds the first lemma whose prefix is
      // not below the given characters.
      if (compare_text(group + mid * word_len, last_hzs, hzs_len, true) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    for (size_t k = low; k < num && item_num < npre_max; ++k) {
      const TextUnit* word = group + k * word_len;
      // Matches lie contiguously in the sorted group, so the first mismatch ends them.
      if (compare_text(word, last_hzs, hzs_len, true) != 0) break;
      NPredictItem& item = npre_items[item_num++];
      item = NPredictItem{};
      // The lemma's id is its group's start id plus its index k within the group.
      item.psb = ngram.get_uni_psb(start_id_[word_len - 1] + static_cast<LemmaIdType>(k));
      for (uint16_t i = 0; i < pre_len; ++i) item.pre_hzs[i] = word[hzs_len + i].value;
      item.his_len = hzs_len;
    }
  }

  // Drop what the records before the array already offer.
  size_t new_num = 0;
  // Compacts in place. The b4_used items just before npre_items were filled by earlier calls; a
  // new item whose continuation equals one of theirs is dropped.
  for (size_t i = 0; i < item_num; ++i) {
    bool dup = false;
    for (size_t j = 1; j <= b4_used && !dup; ++j) {
      dup = utf16_strncmp((npre_items - j)->pre_hzs, npre_items[i].pre_hzs, kMaxPredictSize) == 0;
    }
    if (!dup) npre_items[new_num++] = npre_items[i];
  }
  return new_num;
}

}  // namespace pavona::engine
