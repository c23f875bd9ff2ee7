/*
 * Builds and queries the process-wide spelling trie. construct (reached from load_spl_trie)
 * validates and sorts the fixed-size spelling records and numbers each full spelling by its sorted
 * position from kFullSplIdStart. construct_spellings_subset then grows the node tree letter by
 * letter while filling the half-id ranges. build_f2h and build_ym_info derive the reverse half-id
 * map and the final id of every spelling from that state. The other methods answer lookups on
 * these tables, and get_spelling_str and get_spelling_str16 write into buffers that each call
 * overwrites.
 */
#include "engine/spellingtrie.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/dictfile.h"
#include "engine/spellingtable.h"

namespace pavona::engine {

namespace {

// Letter flags, A to Z: bit 0 initial, bit 1 final, bit 2 may stand alone
// (bit 2 is set when the trie is created).
constexpr unsigned char kFlagInitial = 0x01;
constexpr unsigned char kFlagFinal = 0x02;
constexpr unsigned char kFlagAlone = 0x04;

// The letters a syllable may start with (I, U and V never do), and those that are a final
// of their own.
constexpr std::string_view kInitialLetters = "BCDFGHJKLMNPQRSTWXYZ";
constexpr std::string_view kFinalLetters = "AEO";

// The alone bit comes only from the constructor, so szm_is_enabled is false for every letter until
// get_instance has run once.
constinit std::array<unsigned char, 26> char_flags = [] {
  std::array<unsigned char, 26> flags{};
  for (char ch : kInitialLetters) flags[ch - 'A'] |= kFlagInitial;
  for (char ch : kFinalLetters) flags[ch - 'A'] |= kFlagFinal;
  return flags;
}();

// item_size may reach 16, which leaves at most 14 letters before the NUL and score bytes, so the
// 17-unit query buffers always hold a text and its terminator.
constexpr size_t kMaxSpellingRecordSize = 16;
constexpr size_t kYmPureSize = 5;
constexpr size_t kMaxYmNum = 128;

char to_upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The half id is the letter's index in kHalfId2Sc, skipping the placeholder at index 0: 'D' gives
// 5. A letter that is not found gives 0.
uint16_t half_id_of_letter(char upper) {
  const char* pos = std::strchr(SpellingTrie::kHalfId2Sc + 1, upper);
  return pos == nullptr ? 0 : static_cast<uint16_t>(pos - SpellingTrie::kHalfId2Sc);
}

// A record is a non-empty text terminated before the score byte: upper-case
// letters, with a lower-case h only as the second letter behind C, S or Z.
bool record_is_valid(const char* record, size_t item_size) {
  // item_size counts the score byte, so the text and its NUL must fit in item_size - 1 bytes: with
  // item_size 8, a 7-letter text leaves len at 7 and is rejected.
  const size_t len = strnlen(record, item_size - 1);
  if (len == 0 || len == item_size - 1) return false;
  for (size_t pos = 0; pos < len; ++pos) {
    const char ch = record[pos];
    if (ch >= 'A' && ch <= 'Z') {
      // Ch, Sh and Zh are keyed only by a lower-case h: "ChA" passes and "CHA" fails.
      if (pos == 1 && ch == 'H' && std::strchr("CSZ", record[0]) != nullptr) return false;
      continue;
    }
    if (ch == 'h' && pos == 1 && std::strchr("CSZ", record[0]) != nullptr) continue;
    return false;
  }
  return true;
}

}  // namespace

int compare_spl(const void* p1, const void* p2) {
  return std::strcmp(static_cast<const char*>(p1), static_cast<const char*>(p2));
}

bool SpellingTrie::is_szm_char(char ch) {
  const char upper = to_upper(ch);
  return upper >= 'A' && upper <= 'Z' && (char_flags[upper - 'A'] & kFlagInitial) != 0;
}

bool SpellingTrie::is_yunmu_char(char ch) {
  const char upper = to_upper(ch);
  return upper >= 'A' && upper <= 'Z' && (char_flags[upper - 'A'] & kFlagFinal) != 0;
}

bool SpellingTrie::szm_is_enabled(char ch) {
  const char upper = to_upper(ch);
  return upper >= 'A' && upper <= 'Z' && (char_flags[upper - 'A'] & kFlagAlone) != 0;
}

bool SpellingTrie::is_half_id_yunmu(uint16_t splid) {
  if (!is_half_id(splid)) return false;
  const char ch = kHalfId2Sc[splid];
  return ch == 'A' || ch == 'E' || ch == 'O';
}

SpellingTrie& SpellingTrie::get_instance() {
  static SpellingTrie instance;
  return instance;
}

const SpellingTrie& SpellingTrie::get_cpinstance() { return get_instance(); }

SpellingTrie::SpellingTrie() {
  for (auto& flags : char_flags) {
    if (flags & (kFlagInitial | kFlagFinal)) flags |= kFlagAlone;
  }
  splstr_queried_.assign(kMaxSpellingRecordSize + 1, '\0');
  splstr16_queried_.assign(kMaxSpellingRecordSize + 1, u'\0');
}

SpellingTrie::~SpellingTrie() { free_son_trie(); }

// Clearing node_blocks_ frees every node array at once; the raw pointers, ranges and maps are
// reset with it, so no lookup reaches freed nodes.
void SpellingTrie::free_son_trie() {
  node_blocks_.clear();
  root_ = nullptr;
  dumb_node_ = nullptr;
  splitter_node_ = nullptr;
  std::fill(std::begin(level1_sons_), std::end(level1_sons_), nullptr);
  std::fill(std::begin(h2f_start_), std::end(h2f_start_), uint16_t{0});
  std::fill(std::begin(h2f_num_), std::end(h2f_num_), uint16_t{0});
  f2h_.clear();
  spl_ym_ids_.clear();
  ym_buf_.clear();
  ym_size_ = 0;
  ym_num_ = 0;
  spelling_buf_.clear();
  spelling_size_ = 0;
  spelling_num_ = 0;
  node_num_ = 0;
}

bool SpellingTrie::load_spl_trie(FILE* fp) {
  return load_from_file(fp, [this](DictFileReader& reader) { return load_spl_trie(reader); });
}

// The layout is item_size and item_num as u32, the score amplifier as f32 and the average score as
// u8, then item_num records; the counts are bounded before the record buffer is allocated.
bool SpellingTrie::load_spl_trie(DictFileReader& reader) {
  uint32_t item_size = 0;
  uint32_t item_num = 0;
  float amplifier = 0;
  uint8_t average = 0;
  if (!reader.read_u32(&item_size) || !reader.read_u32(&item_num) || !reader.read_f32(&amplifier) ||
      !reader.read_u8(&average)) {
    return false;
  }
  if (item_size < 2 || item_size > kMaxSpellingRecordSize || item_num == 0 ||
      item_num > kMaxSpellingNum || !reader.has(item_num, item_size)) {
    return false;
  }
  std::vector<char> records(static_cast<size_t>(item_size) * item_num);
  if (!reader.read_bytes(records.data(), records.size())) return false;
  return construct(records.data(), item_size, item_num, amplifier, average);
}

bool SpellingTrie::construct(const char* spelling_arr, size_t item_size, size_t item_num,
                             float score_amplifier, unsigned char average_score) {
  if (spelling_arr == nullptr || item_size < 2 || item_size > kMaxSpellingRecordSize ||
      item_num == 0 || item_num > kMaxSpellingNum) {
    return false;
  }
  // Check and sort a private copy first, so that a bad table leaves the
  // current trie in place.
  std::vector<char> records(spelling_arr, spelling_arr + item_size * item_num);
  for (size_t i = 0; i < item_num; ++i) {
    if (!record_is_valid(&records[i * item_size], item_size)) return false;
  }
  std::vector<size_t> order(item_num);
  for (size_t i = 0; i < item_num; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::strcmp(&records[a * item_size], &records[b * item_size]) < 0;
  });
  std::vector<char> sorted(records.size());
  for (size_t i = 0; i < item_num; ++i) {
    std::memcpy(&sorted[i * item_size], &records[order[i] * item_size], item_size);
  }
  // Equal texts sit next to each other after sorting, so comparing neighbours finds every
  // duplicate.
  for (size_t i = 1; i < item_num; ++i) {
    if (std::strcmp(&sorted[(i - 1) * item_size], &sorted[i * item_size]) == 0) return false;
  }

  // From here on the old trie is gone: a failure below leaves an empty trie, not the previous one.
  free_son_trie();
  spelling_buf_ = std::move(sorted);
  spelling_size_ = item_size;
  spelling_num_ = item_num;
  score_amplifier_ = score_amplifier;
  average_score_ = average_score;

  // The dumb and splitter nodes share the root's block, get no sons and carry only the average
  // score.
  auto root_block = std::make_unique<SpellingNode[]>(3);
  root_ = &root_block[0];
  dumb_node_ = &root_block[1];
  splitter_node_ = &root_block[2];
  *root_ = SpellingNode{};
  *dumb_node_ = SpellingNode{};
  *splitter_node_ = SpellingNode{};
  dumb_node_->score = average_score_;
  splitter_node_->score = average_score_;
  node_blocks_.push_back(std::move(root_block));

  construct_spellings_subset(0, spelling_num_, 0, root_);
  // build_f2h and build_ym_info read the ranges and ids that the recursion just filled, so they
  // must run after it.
  if (root_->first_son == nullptr || !build_f2h() || !build_ym_info()) {
    free_son_trie();
    return false;
  }
  return true;
}

// Builds parent's sons from the sorted records [item_start, item_end), which share their first
// level letters: one son per distinct letter at level, then one recursion a letter deeper per
// group. Each node keeps the lowest score of its group, and the parent keeps the lowest score of
// its sons.
SpellingNode* SpellingTrie::construct_spellings_subset(size_t item_start, size_t item_end,
                                                       size_t level, SpellingNode* parent) {
  if (level >= spelling_size_ - 1 || item_end <= item_start || parent == nullptr) return nullptr;
  auto text = [&](size_t item) { return &spelling_buf_[item * spelling_size_]; };
  auto score = [&](size_t item) {
    return static_cast<unsigned char>(spelling_buf_[item * spelling_size_ + spelling_size_ - 1]);
  };

  // Group the records by their character at this level.
  size_t num_of_son = 0;
  // Sorted input keeps equal letters at this level contiguous, so counting letter changes counts
  // the sons.
  char prev = '\0';
  for (size_t i = item_start; i < item_end; ++i) {
    const char ch = text(i)[level];
    if (i == item_start || ch != prev) ++num_of_son;
    prev = ch;
  }
  auto block = std::make_unique<SpellingNode[]>(num_of_son);
  SpellingNode* sons = block.get();
  node_blocks_.push_back(std::move(block));
  node_num_ += num_of_son;
  parent->first_son = sons;
  parent->num_of_son = static_cast<uint16_t>(num_of_son);

  unsigned char min_son_score = 255;
  size_t son_pos = 0;
  size_t group_start = item_start;
  while (group_start < item_end) {
    const char ch = text(group_start)[level];
    size_t group_end = group_start + 1;
    while (group_end < item_end && text(group_end)[level] == ch) ++group_end;

    SpellingNode* node = &sons[son_pos++];
    *node = SpellingNode{};
    node->char_this_node = ch;
    unsigned char group_score = 255;
    for (size_t i = group_start; i < group_end; ++i) group_score = std::min(group_score, score(i));
    node->score = group_score;
    min_son_score = std::min(min_son_score, group_score);

    size_t rest = group_start;
    // A text sorts before the longer texts it prefixes, so only a group's first record can end
    // after this letter. That record becomes the node's spelling, and the others, each at least
    // level + 2 letters long, go one level deeper. Example: BA, BAI and BAN at level 1 give node A
    // the id of BA and recurse on BAI and BAN.
    if (text(group_start)[level + 1] == '\0') {
      node->spelling_idx = static_cast<uint16_t>(kFullSplIdStart + group_start);
      rest = group_start + 1;
    }
    if (rest < group_end) construct_spellings_subset(rest, group_end, level + 1, node);

    const uint16_t range_start = static_cast<uint16_t>(kFullSplIdStart + group_start);
    const uint16_t range_num = static_cast<uint16_t>(group_end - group_start);
    // A first-level initial, or A, E or O, takes its half id in place of a full id, and its range
    // is the letter's group. For example, B records at sorted positions 3 to 10 give h2f_start_
    // kFullSplIdStart + 3 and h2f_num_ 8.
    if (level == 0) {
      level1_sons_[ch - 'A'] = node;
      if (is_szm_char(ch) || is_yunmu_char(ch)) {
        const uint16_t half_id = half_id_of_letter(ch);
        node->spelling_idx = half_id;
        h2f_start_[half_id] = range_start;
        h2f_num_[half_id] = range_num;
      }
    } else if (level == 1 && ch == 'h') {
      const char initial = parent->char_this_node;
      const uint16_t half_id = initial == 'C' ? kHalfIdCh : initial == 'S' ? kHalfIdSh : kHalfIdZh;
      node->spelling_idx = half_id;
      h2f_start_[half_id] = range_start;
      h2f_num_[half_id] = range_num;
    }
    group_start = group_end;
  }
  parent->score = min_son_score;
  return sons;
}

// Full ids whose first letter has no range, such as I, U or V, keep half id 0.
bool SpellingTrie::build_f2h() {
  f2h_.assign(spelling_num_, 0);
  // Ascending half ids, so Ch, Sh and Zh overwrite the wider C, S and Z.
  for (uint16_t half_id = 1; half_id <= kHalfSpellingIdNum; ++half_id) {
    for (uint16_t i = 0; i < h2f_num_[half_id]; ++i) {
      const size_t full = h2f_start_[half_id] + i;
      if (full < kFullSplIdStart || full - kFullSplIdStart >= spelling_num_) return false;
      f2h_[full - kFullSplIdStart] = half_id;
    }
  }
  return true;
}

// "ZhANG" gives "ANG", "BA" gives "A", "A" stays "A" and a lone initial "B" gives ""; null also
// gives "".
const char* SpellingTrie::get_ym_str(const char* spl_str) {
  if (spl_str == nullptr) return "";
  if (!is_szm_char(spl_str[0])) return spl_str;
  const char first = to_upper(spl_str[0]);
  const bool zh_initial = spl_str[1] == 'h' && (first == 'C' || first == 'S' || first == 'Z');
  return spl_str + (zh_initial ? 2 : 1);
}

// Fails when the table rejects a final, when a final is not found again, or when a final's id
// exceeds 255, the limit of the uint8 entries.
bool SpellingTrie::build_ym_info() {
  SpellingTable table;
  if (!table.init_table(kYmPureSize, kMaxYmNum, false)) return false;
  for (size_t i = 0; i < spelling_num_; ++i) {
    const char* ym = get_ym_str(&spelling_buf_[i * spelling_size_]);
    if (ym[0] == '\0') continue;
    if (!table.contain(ym) && !table.put_spelling(ym, 0)) return false;
  }
  size_t ym_size = 0;
  size_t ym_num = 0;
  const char* arranged = table.arrange(&ym_size, &ym_num);
  // Then ym_num_ is 0, get_ym_id finds nothing, and any spelling with a final makes the loop below
  // fail.
  if (arranged == nullptr) {
    ym_size = kYmPureSize + 1;
    ym_num = 0;
  }
  ym_size_ = ym_size;
  ym_num_ = ym_num;
  ym_buf_.assign(arranged, arranged == nullptr ? arranged : arranged + ym_size * ym_num);

  spl_ym_ids_.assign(kFullSplIdStart + spelling_num_, 0);
  // The half ids of A, E and O have themselves as final and get that final's id; ids between the
  // half and full ranges read as "" and keep 0.
  for (uint16_t id = 1; id < kFullSplIdStart + spelling_num_; ++id) {
    // Half ids of initials have no final: they keep 0.
    const char* ym = get_ym_str(get_spelling_str(id));
    if (ym[0] == '\0') continue;
    const size_t ym_id = get_ym_id(ym);
    if (ym_id == 0 || ym_id > 255) return false;
    spl_ym_ids_[id] = static_cast<uint8_t>(ym_id);
  }
  return true;
}

// Binary search over entries of ym_size_ bytes, so ym_buf_ must ascend in byte order; strncmp
// stops at a NUL, so "AN" does not match "ANG".
size_t SpellingTrie::get_ym_id(const char* ym_str) const {
  if (ym_str == nullptr || ym_num_ == 0) return 0;
  size_t low = 0;
  size_t high = ym_num_;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    const int cmp = std::strncmp(ym_str, &ym_buf_[mid * ym_size_], ym_size_);
    if (cmp == 0) return mid + 1;
    if (cmp < 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return 0;
}

uint8_t SpellingTrie::get_ym_id_of(uint16_t splid) const {
  return splid < spl_ym_ids_.size() ? spl_ym_ids_[splid] : 0;
}

// Half id 0 yields a count of 0. On a null pointer, an id past kHalfSpellingIdNum or an unloaded
// trie, *spl_id_start is left untouched.
uint16_t SpellingTrie::half_to_full(uint16_t half_id, uint16_t* spl_id_start) const {
  if (spl_id_start == nullptr || half_id > kHalfSpellingIdNum || root_ == nullptr) return 0;
  *spl_id_start = h2f_start_[half_id];
  return h2f_num_[half_id];
}

uint16_t SpellingTrie::full_to_half(uint16_t full_id) const {
  if (!is_full_id(full_id)) return 0;
  return f2h_[full_id - kFullSplIdStart];
}

// C, S and Z also match full ids of Ch, Sh and Zh, but not the other way round: half id C with ChI
// is compatible, while half id Ch with CA is not.
bool SpellingTrie::half_full_compatible(uint16_t half_id, uint16_t full_id) const {
  const uint16_t half_fr_full = full_to_half(full_id);
  if (half_fr_full == 0 || !is_half_id(half_id)) return false;
  if (half_fr_full == half_id) return true;
  // C, S and Z also stand for Ch, Sh and Zh ('c', 's', 'z' in the letter table).
  const char given = kHalfId2Sc[half_id];
  return (given == 'C' || given == 'S' || given == 'Z') &&
         kHalfId2Sc[half_fr_full] == static_cast<char>(given - 'A' + 'a');
}

// Full ids pass unchanged when they lie inside the loaded range. Half ids pass for Ch, Sh and Zh
// and for letters with the alone bit; letters with no flag, such as I, U and V, fail.
bool SpellingTrie::if_valid_id_update(uint16_t* splid) const {
  if (splid == nullptr || *splid == 0) return false;
  if (*splid >= kFullSplIdStart) return is_full_id(*splid);
  if (!is_half_id(*splid)) return false;
  if (*splid == kHalfIdCh || *splid == kHalfIdSh || *splid == kHalfIdZh) return true;
  const char ch = kHalfId2Sc[*splid];
  if (szm_is_enabled(ch)) return true;
  if (is_yunmu_char(ch)) {
    if (h2f_num_[*splid] == 0) return false;
    *splid = h2f_start_[*splid];
    return true;
  }
  return false;
}

// Ch, Sh and Zh are stored as c, s and z and rebuilt as "Ch", "Sh" and "Zh"; other half ids give
// their letter, e.g. 5 gives "D".
const char* SpellingTrie::get_spelling_str(uint16_t splid) const {
  char* out = splstr_queried_.data();
  out[0] = '\0';
  if (is_full_id(splid)) {
    const char* record = &spelling_buf_[(splid - kFullSplIdStart) * spelling_size_];
    const size_t len = strnlen(record, spelling_size_ - 1);
    std::memcpy(out, record, len);
    out[len] = '\0';
  } else if (is_half_id(splid)) {
    if (splid == kHalfIdCh || splid == kHalfIdSh || splid == kHalfIdZh) {
      out[0] = to_upper(kHalfId2Sc[splid]);
      out[1] = 'h';
      out[2] = '\0';
    } else {
      out[0] = kHalfId2Sc[splid];
      out[1] = '\0';
    }
  }
  return out;
}

// Goes through get_spelling_str, so it overwrites that buffer as well.
const char16_t* SpellingTrie::get_spelling_str16(uint16_t splid) const {
  const char* str = get_spelling_str(splid);
  size_t pos = 0;
  for (; str[pos] != '\0'; ++pos) splstr16_queried_[pos] = static_cast<char16_t>(str[pos]);
  splstr16_queried_[pos] = u'\0';
  return splstr16_queried_.data();
}

// Accepts either case; returns null for non-letters and for letters that no record starts with.
const SpellingNode* SpellingTrie::get_level1_node(char upper) const {
  const char ch = to_upper(upper);
  if (ch < 'A' || ch > 'Z') return nullptr;
  return level1_sons_[ch - 'A'];
}

}  // namespace pavona::engine
