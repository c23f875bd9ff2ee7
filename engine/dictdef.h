#pragma once
// Ids, limits and the small records shared by the engine's dictionaries and
// its decoder. Spelling ids are 16-bit (0 none, 1-29 half ids, 30 and up full
// ids); lemma ids are 24-bit; psb is a 16-bit cost, -800 x ln(probability).

#include <cstddef>
#include <cstdint>

namespace pavona::engine {

using LemmaIdType = uint32_t;
using LmaScoreType = int32_t;
using MileStoneHandle = uint16_t;
using PoolPosType = uint16_t;

inline constexpr size_t kLemmaIdSize = 3;   // bytes per id in the trie's id buffer
inline constexpr size_t kMaxLemmaSize = 8;  // characters of a lemma
inline constexpr size_t kMaxPredictSize = kMaxLemmaSize - 1;
inline constexpr size_t kMaxPinyinSize = 6;    // letters of the longest spelling
inline constexpr size_t kMaxSearchSteps = 40;  // spelling ids one extension may carry

inline constexpr uint16_t kHalfSpellingIdNum = 29;
inline constexpr uint16_t kFullSplIdStart = kHalfSpellingIdNum + 1;
// Node ids keep 11 bits, so the largest full id is 2047.
inline constexpr size_t kMaxSpellingNum = 2047 - kHalfSpellingIdNum;

inline constexpr LemmaIdType kSysDictIdStart = 1;
inline constexpr LemmaIdType kSysDictIdEnd = 500000;
inline constexpr LemmaIdType kUserDictIdStart = 500001;
inline constexpr LemmaIdType kUserDictIdEnd = 600000;
inline constexpr LemmaIdType kLemmaIdComposing = 0xffffff;

inline constexpr uint16_t kPsbUnknown = 65535;  // a psb that cannot be given

// Working memory of the dictionary trie's incremental extension: a lattice over keypad digits
// extends every syllable each run of digits spells, many times the letters' extensions.
inline constexpr size_t kMaxParsingMark = 24000;
inline constexpr size_t kMaxMileStone = 6000;
inline constexpr size_t kMaxNodesPerLevel = 200;   // nodes kept per level in get_lpis
inline constexpr size_t kMaxHomophonesGe1 = 255;   // lemmas of one node below the first level
inline constexpr size_t kMaxSplidCandidates = 40;  // readings tried by get_lemma_splids

inline constexpr size_t kLpiCacheSlots = kHalfSpellingIdNum + 1;
inline constexpr size_t kMaxLpiCachePerId = 15;

inline bool is_system_lemma(LemmaIdType id) { return id >= kSysDictIdStart && id <= kSysDictIdEnd; }
inline bool is_user_lemma(LemmaIdType id) { return id >= kUserDictIdStart && id <= kUserDictIdEnd; }
inline bool is_composing_lemma(LemmaIdType id) { return id == kLemmaIdComposing; }

/// One lemma offered by a dictionary: id (24 bits) and length in characters.
struct LmaPsbItem {
  uint32_t id : 24;
  uint32_t lma_len : 4;
  uint32_t unused : 4;
  uint16_t psb;
  char16_t hanzi;      // the character of a one-character lemma
  const char* pinyin;  // nine-key result entries only; null elsewhere
};

/// A predicted continuation: its score, up to 7 following characters (zero
/// terminated when fewer) and how many preceding characters it follows.
struct NPredictItem {
  float psb;
  char16_t pre_hzs[kMaxPredictSize];
  uint16_t his_len;
};

/// Parameters of one dictionary extension by one spelling.
struct DictExtPara {
  uint16_t splids[kMaxSearchSteps];  // the chain, the new spelling last
  uint16_t splids_extended;          // spellings matched before this one
  uint16_t ext_len;                  // letters of the new spelling
  bool splid_end_split;              // the new spelling is followed by a separator
  uint16_t id_start;                 // full ids the new spelling stands for:
  uint16_t id_num;                   //   [id_start, id_start + id_num)
};

/// Root and first-level nodes of the dictionary trie (16 bytes on file).
struct LmaNodeLE0 {
  uint32_t son_1st_off;       // index of the first child among the deeper nodes
  uint32_t homo_idx_buf_off;  // index (in ids) of the first lemma id
  uint16_t spl_idx;
  uint16_t num_of_son;
  uint16_t num_of_homo;
};

/// Nodes below the first level (12 bytes on file); offsets are 24-bit. Packed,
/// so that the nodes are used where they lie in the dictionary file whatever the
/// alignment of their section.
struct [[gnu::packed]] LmaNodeGE1 {
  uint16_t son_1st_off_l;
  uint16_t homo_idx_buf_off_l;
  uint16_t spl_idx;
  uint16_t num_of_son;
  uint8_t num_of_homo;
  uint8_t son_1st_off_h;
  uint8_t homo_idx_buf_off_h;
  uint8_t reserved;
};

inline uint32_t get_son_offset(const LmaNodeLE0& node) { return node.son_1st_off; }
inline uint32_t get_son_offset(const LmaNodeGE1& node) {
  return node.son_1st_off_l + (static_cast<uint32_t>(node.son_1st_off_h) << 16);
}
inline uint32_t get_homo_idx_buf_offset(const LmaNodeGE1& node) {
  return node.homo_idx_buf_off_l + (static_cast<uint32_t>(node.homo_idx_buf_off_h) << 16);
}

/// A run of trie nodes reached by one spelling chain.
struct ParsingMark {
  uint32_t node_offset : 24;
  uint32_t node_num : 8;
};

/// The parsing marks added by one extension; handles index these.
struct MileStone {
  uint16_t mark_start;
  uint16_t mark_num;
};

}  // namespace pavona::engine
