/*
 * Loads a system dictionary into a spelling trie, a lemma list, a lemma-id trie and n-gram scores,
 * and answers lookups by spelling ids. The trie has a dense first level, root_, with one
 * LmaNodeLE0 per full spelling id, and deeper LmaNodeGE1 nodes whose sons form sorted runs. Each
 * node names a run of lemma ids in lma_idx_buf_. get_lpis walks the trie in one call. extend_dict
 * walks it one spelling per call, keeping each step's frontier as parsing marks grouped under a
 * milestone handle that the next call extends from; reset_milestones discards handles when input
 * is edited. validate_trie runs after loading so the offsets the walks follow stay inside the
 * arrays.
 */
#include "engine/dicttrie.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "engine/dictfile.h"
#include "engine/lpicache.h"
#include "engine/ngram.h"

namespace pavona::engine {

namespace {

// The node records are laid out on file as the structs are in memory.
constexpr size_t kLe0RecordSize = 16;
// The sizes and field offsets are pinned so that read_array can view records in place; any change
// to the structs fails at compile time.
constexpr size_t kGe1RecordSize = 12;
static_assert(sizeof(LmaNodeLE0) == kLe0RecordSize && offsetof(LmaNodeLE0, homo_idx_buf_off) == 4 &&
              offsetof(LmaNodeLE0, spl_idx) == 8 && offsetof(LmaNodeLE0, num_of_homo) == 12);
static_assert(sizeof(LmaNodeGE1) == kGe1RecordSize && offsetof(LmaNodeGE1, spl_idx) == 4 &&
              offsetof(LmaNodeGE1, num_of_homo) == 8 &&
              offsetof(LmaNodeGE1, homo_idx_buf_off_h) == 10);
// ge1_num is capped at this, the largest 24-bit value.
constexpr uint32_t kMaxGe1Offset = 0xffffff;

// Assembles a little-endian 32-bit value from raw bytes, for the header read before any reader
// exists.
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t to_psb(float psb) {
  // !(psb > 0) also maps NaN to 0. Values at or above kPsbUnknown clamp to it, and the rest
  // truncate: 37.9 becomes 37.
  if (!(psb > 0)) return 0;
  if (psb >= static_cast<float>(kPsbUnknown)) return kPsbUnknown;
  return static_cast<uint16_t>(psb);
}

}  // namespace

DictTrie::DictTrie() : spl_trie_(&SpellingTrie::get_cpinstance()) {}

DictTrie::~DictTrie() { free_resource(true); }

void DictTrie::free_resource(bool free_dict_list) {
  root_.clear();
  nodes_ge1_.clear();
  splid_le0_index_.clear();
  lma_node_num_le0_ = 0;
  lma_node_num_ge1_ = 0;
  lma_idx_buf_.clear();
  lma_idx_buf_len_ = 0;
  total_lma_num_ = 0;
  top_lmas_num_ = 0;
  parsing_marks_.clear();
  parsing_marks_pos_ = 0;
  mile_stones_.clear();
  mile_stones_pos_ = 0;
  // With false, the lemma list is kept and only the trie and search state are cleared.
  if (free_dict_list) dict_list_.reset();
}

bool DictTrie::load_dict(const char* filename, LemmaIdType start_id, LemmaIdType end_id) {
  if (filename == nullptr || end_id <= start_id) return false;
  FILE* fp = std::fopen(filename, "rb");
  if (fp == nullptr) return false;
  // The spelling table's header (13 bytes) and records come first; the
  // sections behind them hold 16- and 32-bit arrays, used where they lie.
  unsigned char head[8];
  // The first two 32-bit header values multiply to the spelling table's record bytes. For 400 and
  // 8 that is 3200 bytes, so the lists start at 13 + 3200 = 3213. A short file or a product of 1
  // MiB or more gives 0, and no alignment is asked for.
  const bool have_head = std::fread(head, 1, sizeof(head), fp) == sizeof(head);
  const uint64_t spelling_bytes = uint64_t{le32(head)} * le32(head + 4);
  const size_t lists_at = have_head && spelling_bytes < (1u << 20) ? 13 + spelling_bytes : 0;
  std::shared_ptr<const DictFileData> file;
  // The whole file is read from offset 0 after the header peek moved the position. The mapping or
  // buffer stays alive through the shared_ptr after the FILE is closed.
  if (std::fseek(fp, 0, SEEK_SET) == 0) file = DictFileData::read(fp, lists_at);
  std::fclose(fp);
  if (file == nullptr) return false;

  // The old dictionary is freed only once the new file has been read.
  free_resource(true);
  dict_list_ = std::make_unique<DictList>();
  SpellingTrie& spl_trie = SpellingTrie::get_instance();
  NGram& ngram = NGram::get_instance();

  DictFileReader reader(file);
  // The order follows the sections in the file: each loader consumes its part from the shared
  // reader, and && stops at the first failure.
  bool ok = spl_trie.load_spl_trie(reader) && dict_list_->load_list(reader) && load_dict(reader) &&
            ngram.load_ngram(reader);
  // Every lemma must have a unigram class and an id inside the given range.
  ok = ok && ngram.get_idx_num() >= dict_list_->get_start_id(kMaxLemmaSize) &&
       total_lma_num_ <= size_t{end_id} - start_id + 1;
  if (!ok) {
    free_resource(true);
    return false;
  }
  // Checking read every page; the searches bring back the few they need.
  file->release_pages();
  // Cached lemma items name ids of the dictionaries loaded before.
  LpiCache::get_instance().clear();
  return true;
}

bool DictTrie::load_dict(DictFileReader& reader) {
  uint32_t le0_num = 0;
  uint32_t ge1_num = 0;
  uint32_t idx_buf_len = 0;
  uint32_t top_num = 0;
  if (!reader.read_u32(&le0_num) || !reader.read_u32(&ge1_num) || !reader.read_u32(&idx_buf_len) ||
      !reader.read_u32(&top_num)) {
    return false;
  }
  const size_t spl_num = spl_trie_->get_spelling_num();
  // The first level is dense: the root and one node per full spelling id.
  if (top_num >= idx_buf_len || idx_buf_len % kLemmaIdSize != 0 || le0_num != spl_num + 1 ||
      ge1_num > kMaxGe1Offset) {
    return false;
  }
  // All three arrays are checked together in 64-bit arithmetic before any is viewed, so huge
  // counts cannot wrap.
  const uint64_t needed =
      uint64_t{le0_num} * kLe0RecordSize + uint64_t{ge1_num} * kGe1RecordSize + idx_buf_len;
  if (needed > reader.remaining()) return false;

  if (!reader.read_array(le0_num, &root_) || !reader.read_array(ge1_num, &nodes_ge1_) ||
      !reader.read_array(idx_buf_len, &lma_idx_buf_)) {
    return false;
  }

  lma_node_num_le0_ = le0_num;
  lma_node_num_ge1_ = ge1_num;
  lma_idx_buf_len_ = idx_buf_len;
  // Each id takes kLemmaIdSize bytes of the buffer.
  total_lma_num_ = idx_buf_len / kLemmaIdSize;
  top_lmas_num_ = top_num;

  if (!validate_trie()) return false;

  // Entry i is the root_ index of full id kFullSplIdStart + i, which is i + 1 because root_[0] is
  // the root. The extra last entry equals le0_num, so a range of ids [a, a+n) maps to nodes
  // [index[a], index[a+n]). Relative ids 0 to 2 give nodes 1 to 3, with end index 4.
  splid_le0_index_.resize(spl_num + 1);
  for (size_t i = 0; i < spl_num; ++i) splid_le0_index_[i] = static_cast<uint16_t>(i + 1);
  splid_le0_index_[spl_num] = static_cast<uint16_t>(le0_num);

  // The mark and milestone buffers have fixed capacity; reset_milestones(0, 0) starts with no live
  // handles.
  parsing_marks_.assign(kMaxParsingMark, ParsingMark{});
  mile_stones_.assign(kMaxMileStone, MileStone{});
  reset_milestones(0, 0);
  return true;
}

bool DictTrie::validate_trie() const {
  const DictList& list = *dict_list_;
  auto lemmas_in_group = [&](size_t homo_off, size_t homo_num, size_t depth) {
    // Written as a subtraction to avoid overflow. Each id must fall in the length group for this
    // depth, so a depth-2 node lists only two-unit lemmas.
    if (homo_off > total_lma_num_ || homo_num > total_lma_num_ - homo_off) return false;
    const LemmaIdType first = list.get_start_id(depth - 1);
    const LemmaIdType end = list.get_start_id(depth);
    for (size_t i = 0; i < homo_num; ++i) {
      const LemmaIdType id = get_lemma_id(homo_off + i);
      if (id < first || id >= end) return false;
    }
    return true;
  };
  // Children: a run inside the deeper nodes, ascending full spelling ids.
  auto sons_valid = [&](size_t son_off, size_t son_num) {
    if (son_off > lma_node_num_ge1_ || son_num > lma_node_num_ge1_ - son_off) return false;
    for (size_t i = 0; i < son_num; ++i) {
      const uint16_t splid = nodes_ge1_[son_off + i].spl_idx;
      if (!spl_trie_->is_full_id(splid)) return false;
      // Strictly ascending sons let extend_sons and get_lpis stop at the first son past a range.
      if (i > 0 && splid <= nodes_ge1_[son_off + i - 1].spl_idx) return false;
    }
    return true;
  };

  const LmaNodeLE0& root = root_[0];
  // The root's sons must be exactly nodes 1 to le0_num - 1, and it holds no lemmas itself.
  if (root.son_1st_off != 1 || root.num_of_son != lma_node_num_le0_ - 1 || root.num_of_homo != 0) {
    return false;
  }
  // Walk the tree level by level: each deeper node is reached exactly once,
  // at a depth of at most 8, and holds lemmas of its depth only.
  std::vector<uint8_t> depth_of(lma_node_num_ge1_, 0);
  std::vector<uint32_t> level;
  for (size_t i = 1; i < lma_node_num_le0_; ++i) {
    const LmaNodeLE0& node = root_[i];
    // First-level node i must stand for full id kFullSplIdStart + i - 1, matching
    // splid_le0_index_.
    if (node.spl_idx != kFullSplIdStart + i - 1) return false;
    if (!lemmas_in_group(node.homo_idx_buf_off, node.num_of_homo, 1)) return false;
    if (!sons_valid(node.son_1st_off, node.num_of_son)) return false;
    for (size_t s = 0; s < node.num_of_son; ++s) level.push_back(node.son_1st_off + s);
  }
  size_t reached = 0;
  for (size_t depth = 2; !level.empty(); ++depth) {
    if (depth > kMaxLemmaSize) return false;
    std::vector<uint32_t> next;
    for (uint32_t index : level) {
      // A node reached twice, through shared son runs or a cycle, fails; with the depth limit,
      // this also ensures the walk ends.
      if (depth_of[index] != 0) return false;
      depth_of[index] = static_cast<uint8_t>(depth);
      ++reached;
      const LmaNodeGE1& node = nodes_ge1_[index];
      if (!lemmas_in_group(get_homo_idx_buf_offset(node), node.num_of_homo, depth)) return false;
      const uint32_t son_off = get_son_offset(node);
      if (son_off == 0 || !sons_valid(son_off, node.num_of_son)) return false;
      for (size_t s = 0; s < node.num_of_son; ++s) next.push_back(son_off + s);
    }
    level.swap(next);
  }
  // Every deeper node must be reachable from the root.
  return reached == lma_node_num_ge1_;
}

bool DictTrie::full_id_range_known(uint16_t id_start, uint16_t id_num) const {
  // The spelling trie is shared and may since hold another dictionary's
  // spellings, so ranges are checked against this trie's own first level.
  if (id_num == 0 || id_start < kFullSplIdStart || splid_le0_index_.empty()) return false;
  // The index has one entry per spelling plus the end entry. With 10 spellings, a relative start
  // of 8 and a count of 2 passes (8 + 2 <= 10), but a count of 3 fails. An empty range is refused.
  return size_t{id_start} - kFullSplIdStart + id_num <= splid_le0_index_.size() - 1;
}

void DictTrie::reset_milestones(uint16_t from_step, MileStoneHandle from_handle) {
  if (from_step == 0) {
    parsing_marks_pos_ = 0;
    // Step 0 starts over, so every mark and handle is dropped.
    mile_stones_pos_ = 1;  // handle 0 means none
    return;
  }
  // Otherwise from_handle and every later handle and its marks are discarded; a handle outside the
  // live range changes nothing.
  if (from_handle > 0 && from_handle < mile_stones_pos_) {
    mile_stones_pos_ = from_handle;
    parsing_marks_pos_ = mile_stones_[from_handle].mark_start;
  }
}

LemmaIdType DictTrie::get_lemma_id(size_t id_offset) const {
  const size_t pos = id_offset * kLemmaIdSize;
  // An offset outside the buffer yields id 0; otherwise the id is three little-endian bytes.
  if (pos + kLemmaIdSize > lma_idx_buf_len_) return 0;
  return static_cast<LemmaIdType>(lma_idx_buf_[pos]) |
         (static_cast<LemmaIdType>(lma_idx_buf_[pos + 1]) << 8) |
         (static_cast<LemmaIdType>(lma_idx_buf_[pos + 2]) << 16);
}

uint16_t DictTrie::fill_lpi_buffer(LmaPsbItem lpi_items[], size_t max_size,
                                   const LmaNodeLE0* node) {
  return fill_lpi_buffer(lpi_items, max_size, node->homo_idx_buf_off, node->num_of_homo, 1);
}

uint16_t DictTrie::fill_lpi_buffer(LmaPsbItem lpi_items[], size_t max_size, size_t homo_buf_off,
                                   size_t homo_num, uint16_t lma_len) {
  const NGram& ngram = NGram::get_instance();
  size_t lpi_num = 0;
  // Writes at most max_size items. Each item gets its id, its length masked to 4 bits and a
  // clamped unigram score.
  for (size_t homo = 0; homo < homo_num && lpi_num < max_size; ++homo) {
    const LemmaIdType id = get_lemma_id(homo_buf_off + homo);
    LmaPsbItem& item = lpi_items[lpi_num++];
    item = LmaPsbItem{};
    item.id = id;
    item.lma_len = lma_len & 0x0f;
    item.psb = to_psb(ngram.get_uni_psb(id));
  }
  return static_cast<uint16_t>(lpi_num);
}

MileStoneHandle DictTrie::extend_dict(MileStoneHandle from_handle, const DictExtPara* dep,
                                      LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) {
  // Without lpi_num there is nowhere to report a count, so nothing is written.
  if (dep == nullptr || lpi_num == nullptr) return 0;
  *lpi_num = 0;
  if (!is_loaded() || lpi_items == nullptr) return 0;
  // The new spelling must stand for a run of full ids this dictionary knows.
  if (!full_id_range_known(dep->id_start, dep->id_num) || dep->splids_extended >= kMaxSearchSteps) {
    return 0;
  }
  // Only the first step starts from no handle.
  if (from_handle == 0) {
    if (dep->splids_extended != 0) return 0;
    return extend_dict0(from_handle, dep, lpi_items, lpi_max, lpi_num);
  }
  if (from_handle >= mile_stones_pos_) return 0;
  // After one spelling, the frontier lies in root_; after more, it lies in nodes_ge1_.
  if (dep->splids_extended == 1) {
    return extend_marked_nodes(root_, lma_node_num_le0_, from_handle, dep, lpi_items, lpi_max,
                               lpi_num);
  }
  return extend_marked_nodes(nodes_ge1_, lma_node_num_ge1_, from_handle, dep, lpi_items, lpi_max,
                             lpi_num);
}

MileStoneHandle DictTrie::extend_dict0(MileStoneHandle, const DictExtPara* dep,
                                       LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) {
  const uint16_t splid = dep->splids[dep->splids_extended];
  const bool cached = LpiCache::get_instance().is_cached(splid);
  // The index turns the id range into a run of first-level nodes.
  const size_t son_start = splid_le0_index_[dep->id_start - kFullSplIdStart];
  const size_t son_end = splid_le0_index_[dep->id_start + dep->id_num - kFullSplIdStart];
  MileStoneHandle ret_handle = 0;
  for (size_t son_pos = son_start; son_pos < son_end; ++son_pos) {
    const LmaNodeLE0* son = &root_[son_pos];
    // When the cache already covers this spelling, no lemmas are filled and only the milestone is
    // built.
    if (!cached && *lpi_num < lpi_max) {
      // A lone A, E or O means its own spelling only.
      const bool need_lpi = !(spl_trie_->is_half_id_yunmu(splid) && son_pos != son_start);
      if (need_lpi) *lpi_num += fill_lpi_buffer(lpi_items + *lpi_num, lpi_max - *lpi_num, son);
    }
    // One mark covers the whole run and is recorded once, at the first node, capped at 255 nodes.
    // If either buffer is full, no handle is made and 0 is returned.
    if (son_pos == son_start) {
      if (mile_stones_pos_ < kMaxMileStone && parsing_marks_pos_ < kMaxParsingMark) {
        ParsingMark& mark = parsing_marks_[parsing_marks_pos_];
        mark.node_offset = static_cast<uint32_t>(son_start);
        mark.node_num = static_cast<uint32_t>(std::min<size_t>(son_end - son_start, 255));
        mile_stones_[mile_stones_pos_].mark_start = parsing_marks_pos_;
        mile_stones_[mile_stones_pos_].mark_num = 1;
        ret_handle = mile_stones_pos_;
        ++parsing_marks_pos_;
        ++mile_stones_pos_;
      }
    }
  }
  return ret_handle;
}

// Extends every node that the milestone's marks name in `nodes`: the first level after one
// spelling, the deeper nodes after more.
template <typename Node>
MileStoneHandle DictTrie::extend_marked_nodes(const DictArray<Node>& nodes, size_t node_count,
                                              MileStoneHandle from_handle, const DictExtPara* dep,
                                              LmaPsbItem* lpi_items, size_t lpi_max,
                                              size_t* lpi_num) {
  const MileStone from = mile_stones_[from_handle];
  MileStoneHandle ret_handle = 0;
  for (uint16_t h_pos = 0; h_pos < from.mark_num; ++h_pos) {
    const ParsingMark mark = parsing_marks_[from.mark_start + h_pos];
    for (size_t ext_pos = 0; ext_pos < mark.node_num; ++ext_pos) {
      const size_t node_index = mark.node_offset + ext_pos;
      // Marks are clamped to the array in case the frontier runs past its end.
      if (node_index >= node_count) break;
      const Node& node = nodes[node_index];
      extend_sons(get_son_offset(node), node.num_of_son, dep, lpi_items, lpi_max, lpi_num,
                  &ret_handle);
    }
  }
  // extend_sons builds the milestone at mile_stones_pos_ without advancing it, so every mark from
  // this step shares one handle; the position advances once here.
  if (ret_handle != 0) ++mile_stones_pos_;
  return ret_handle;
}

// Sons are sorted by spelling id: fill the lemmas of those inside the extended id range and
// record that run as one parsing mark of the milestone being built.
void DictTrie::extend_sons(uint32_t son_off, uint16_t son_num, const DictExtPara* dep,
                           LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num,
                           MileStoneHandle* ret_handle) {
  const uint16_t id_start = dep->id_start;
  // Computed in 32 bits so that id_start + id_num cannot wrap 16 bits.
  const uint32_t id_end = uint32_t{dep->id_start} + dep->id_num;
  // The lemma length is the step index plus one.
  const uint16_t lma_len = static_cast<uint16_t>(dep->splids_extended + 1);
  size_t found_start = 0;
  size_t found_num = 0;
  for (size_t son_pos = 0; son_pos < son_num; ++son_pos) {
    const LmaNodeGE1* son = &nodes_ge1_[son_off + son_pos];
    if (son->spl_idx >= id_start && son->spl_idx < id_end) {
      if (*lpi_num < lpi_max) {
        *lpi_num += fill_lpi_buffer(lpi_items + *lpi_num, lpi_max - *lpi_num,
                                    get_homo_idx_buf_offset(*son), son->num_of_homo, lma_len);
      }
      if (found_num == 0) found_start = son_pos;
      ++found_num;
    }
    // Sons ascend, so once one reaches id_end - 1, no later son is in range; the run found so far
    // becomes one mark and the scan ends. For ids 7 to 9 (end 10), a son of 9 or above stops it.
    if (son->spl_idx >= id_end - 1 || son_pos == son_num - 1u) {
      if (found_num > 0 && mile_stones_pos_ < kMaxMileStone &&
          parsing_marks_pos_ < kMaxParsingMark) {
        ParsingMark& new_mark = parsing_marks_[parsing_marks_pos_];
        new_mark.node_offset = static_cast<uint32_t>(son_off + found_start);
        new_mark.node_num = static_cast<uint32_t>(std::min<size_t>(found_num, 255));
        // The first mark of a step creates the milestone entry; later marks only raise its count.
        if (*ret_handle == 0) {
          mile_stones_[mile_stones_pos_].mark_start = parsing_marks_pos_;
          mile_stones_[mile_stones_pos_].mark_num = 0;
          *ret_handle = mile_stones_pos_;
        }
        ++mile_stones_[mile_stones_pos_].mark_num;
        ++parsing_marks_pos_;
      }
      break;
    }
  }
}

size_t DictTrie::get_lpis(const uint16_t* splid_str, uint16_t splid_str_len, LmaPsbItem* lpi_items,
                          size_t lpi_max) {
  if (!is_loaded() || splid_str == nullptr || splid_str_len == 0 || splid_str_len > kMaxLemmaSize ||
      lpi_items == nullptr || lpi_max == 0) {
    return 0;
  }
  auto id_range = [&](uint16_t splid, uint16_t* id_start) -> uint16_t {
    // A half id expands to its run of full ids, and a full id is a run of one. Anything else gives
    // 0, which full_id_range_known refuses.
    if (spl_trie_->is_half_id(splid)) return spl_trie_->half_to_full(splid, id_start);
    if (spl_trie_->is_full_id(splid)) {
      *id_start = splid;
      return 1;
    }
    return 0;
  };

  uint16_t id_start = 0;
  uint16_t id_num = id_range(splid_str[0], &id_start);
  if (!full_id_range_known(id_start, id_num)) return 0;
  size_t le0_start = splid_le0_index_[id_start - kFullSplIdStart];
  size_t le0_end = splid_le0_index_[id_start + id_num - kFullSplIdStart];
  // A lone final-only half id at length 1 looks only at its first node, matching extend_dict0.
  if (splid_str_len == 1 && spl_trie_->is_half_id_yunmu(splid_str[0])) {
    le0_end = std::min(le0_end, le0_start + 1);
  }
  // The frontier arrays hold at most kMaxNodesPerLevel nodes.
  le0_end = std::min(le0_end, le0_start + kMaxNodesPerLevel);

  if (splid_str_len == 1) {
    size_t lpi_num = 0;
    for (size_t pos = le0_start; pos < le0_end && lpi_num < lpi_max; ++pos) {
      lpi_num += fill_lpi_buffer(lpi_items + lpi_num, lpi_max - lpi_num, &root_[pos]);
    }
    return lpi_num;
  }

  // Deeper levels hold indexes of nodes below the first level.
  uint32_t nodes[2][kMaxNodesPerLevel];
  size_t node_num = 0;
  size_t cur = 0;
  for (uint16_t pos = 1; pos < splid_str_len; ++pos) {
    id_num = id_range(splid_str[pos], &id_start);
    if (!full_id_range_known(id_start, id_num)) return 0;
    const uint32_t id_end = uint32_t{id_start} + id_num;
    const size_t next = 1 - cur;
    size_t next_num = 0;
    auto collect = [&](uint32_t son_off, uint16_t son_num) {
      for (uint16_t s = 0; s < son_num && next_num < kMaxNodesPerLevel; ++s) {
        const uint16_t splid = nodes_ge1_[son_off + s].spl_idx;
        // Sons ascend, so the first son past the range ends the run. Nodes beyond
        // kMaxNodesPerLevel are dropped.
        if (splid >= id_end) break;
        if (splid >= id_start) nodes[next][next_num++] = son_off + s;
      }
    };
    // The second spelling expands first-level nodes; later spellings expand the deeper frontier.
    if (pos == 1) {
      for (size_t le0 = le0_start; le0 < le0_end; ++le0) {
        collect(root_[le0].son_1st_off, root_[le0].num_of_son);
      }
    } else {
      for (size_t i = 0; i < node_num; ++i) {
        const LmaNodeGE1& node = nodes_ge1_[nodes[cur][i]];
        collect(get_son_offset(node), node.num_of_son);
      }
    }
    // An empty frontier means no lemma has this spelling prefix.
    if (next_num == 0) return 0;
    cur = next;
    node_num = next_num;
  }

  size_t lpi_num = 0;
  for (size_t i = 0; i < node_num && lpi_num < lpi_max; ++i) {
    const LmaNodeGE1* node = &nodes_ge1_[nodes[cur][i]];
    // The lemma length equals the number of spellings walked.
    lpi_num += fill_lpi_buffer(lpi_items + lpi_num, lpi_max - lpi_num,
                               get_homo_idx_buf_offset(*node), node->num_of_homo, splid_str_len);
  }
  return lpi_num;
}

uint16_t DictTrie::get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) {
  if (!is_loaded()) return 0;
  return dict_list_->get_lemma_str(id_lemma, str_buf, str_max);
}

LemmaIdType DictTrie::get_lemma_id(const char16_t lemma_str[], uint16_t lemma_len) {
  if (!is_loaded() || lemma_str == nullptr || lemma_len == 0 || lemma_len > kMaxLemmaSize) return 0;
  return dict_list_->get_lemma_id(lemma_str, lemma_len);
}

size_t DictTrie::predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                         size_t npre_max, size_t b4_used) {
  if (!is_loaded()) return 0;
  return dict_list_->predict(last_hzs, hzs_len, npre_items, npre_max, b4_used);
}

void DictTrie::set_total_lemma_count_of_others(size_t count) {
  NGram::get_instance().set_total_freq_none_sys(count);
}

bool DictTrie::try_extend(const uint16_t* splids, uint16_t splid_num, LemmaIdType id_lemma) const {
  // The walk needs exact full ids. It follows each spelling by a linear search of the sons and
  // succeeds only when the final node lists the lemma.
  if (splid_num == 0 || splid_num > kMaxLemmaSize || !full_id_range_known(splids[0], 1)) {
    return false;
  }
  const LmaNodeLE0* le0 = &root_[splid_le0_index_[splids[0] - kFullSplIdStart]];
  size_t homo_off = le0->homo_idx_buf_off;
  size_t homo_num = le0->num_of_homo;
  uint32_t son_off = le0->son_1st_off;
  uint16_t son_num = le0->num_of_son;
  for (uint16_t pos = 1; pos < splid_num; ++pos) {
    const LmaNodeGE1* found = nullptr;
    for (uint16_t s = 0; s < son_num; ++s) {
      if (nodes_ge1_[son_off + s].spl_idx == splids[pos]) {
        found = &nodes_ge1_[son_off + s];
        break;
      }
    }
    if (found == nullptr) return false;
    homo_off = get_homo_idx_buf_offset(*found);
    homo_num = found->num_of_homo;
    son_off = get_son_offset(*found);
    son_num = found->num_of_son;
  }
  for (size_t i = 0; i < homo_num; ++i) {
    if (get_lemma_id(homo_off + i) == id_lemma) return true;
  }
  return false;
}

uint16_t DictTrie::get_lemma_splids(LemmaIdType id_lemma, uint16_t* splids, uint16_t splid_max,
                                    bool arg_valid) {
  if (!is_loaded() || splids == nullptr) return 0;
  char16_t lma_str[kMaxLemmaSize + 1];
  const uint16_t lma_len = dict_list_->get_lemma_str(id_lemma, lma_str, kMaxLemmaSize + 1);
  if (lma_len == 0) return 0;
  // Without arg_valid, splid_max only needs room for the length; with arg_valid, it must equal the
  // length.
  if (!((!arg_valid && splid_max >= lma_len) || lma_len == splid_max)) return 0;

  // The candidates for all positions share one matrix, with spl_start[pos] marking where each
  // position's candidates begin. For a 2-unit lemma with 3 and 2 readings, spl_start is 0, 3, 5
  // and try_num is 6.
  uint16_t spl_mtrx[kMaxSplidCandidates];
  uint16_t spl_start[kMaxLemmaSize + 1];
  spl_start[0] = 0;
  uint64_t try_num = 1;
  for (uint16_t pos = 0; pos < lma_len; ++pos) {
    uint16_t cand_num = 0;
    // A given full id is used as is; a given half id narrows the readings; otherwise every reading
    // of the character is a candidate.
    if (arg_valid && spl_trie_->is_full_id(splids[pos])) {
      if (spl_start[pos] >= kMaxSplidCandidates) return 0;
      spl_mtrx[spl_start[pos]] = splids[pos];
      cand_num = 1;
    } else {
      const uint16_t half = (arg_valid && spl_trie_->is_half_id(splids[pos])) ? splids[pos] : 0;
      cand_num = dict_list_->get_splids_for_hanzi(
          lma_str[pos], half, spl_mtrx + spl_start[pos],
          static_cast<uint16_t>(kMaxSplidCandidates - spl_start[pos]));
      if (cand_num == 0) return 0;
    }
    spl_start[pos + 1] = static_cast<uint16_t>(spl_start[pos] + cand_num);
    try_num *= cand_num;
  }

  // Every combination, the first character's reading varying fastest.
  uint16_t try_splids[kMaxLemmaSize];
  for (uint64_t try_pos = 0; try_pos < try_num; ++try_pos) {
    // A mixed-radix decode: try_pos 4 with radices 3 and 2 gives position 0 = 4 % 3 = 1, rest 1,
    // and position 1 = 1 % 2 = 1.
    uint64_t rest = try_pos;
    for (uint16_t pos = 0; pos < lma_len; ++pos) {
      const uint16_t num = static_cast<uint16_t>(spl_start[pos + 1] - spl_start[pos]);
      try_splids[pos] = spl_mtrx[spl_start[pos] + rest % num];
      rest /= num;
    }
    // The first combination that reaches the lemma in the trie is copied back to the caller.
    if (try_extend(try_splids, lma_len, id_lemma)) {
      for (uint16_t pos = 0; pos < lma_len; ++pos) splids[pos] = try_splids[pos];
      return lma_len;
    }
  }
  return 0;
}

}  // namespace pavona::engine
