#pragma once
// The system dictionary: a trie over spelling ids whose nodes hold the ids
// of the lemmas spelled by the path to them. Loading it also fills the
// spelling trie and the unigram model.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/atomdictbase.h"
#include "engine/dictdef.h"
#include "engine/dictfile.h"
#include "engine/dictlist.h"
#include "engine/spellingtrie.h"

namespace pavona::engine {

class DictTrie : public AtomDictBase {
 public:
  DictTrie();
  ~DictTrie() override;

  DictTrie(const DictTrie&) = delete;
  DictTrie& operator=(const DictTrie&) = delete;

  bool load_dict(const char* filename, LemmaIdType start_id, LemmaIdType end_id) override;
  bool close_dict() override { return true; }
  size_t number_of_lemmas() override { return 0; }

  void reset_milestones(uint16_t from_step, MileStoneHandle from_handle) override;
  MileStoneHandle extend_dict(MileStoneHandle from_handle, const DictExtPara* dep,
                              LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) override;
  size_t get_lpis(const uint16_t* splid_str, uint16_t splid_str_len, LmaPsbItem* lpi_items,
                  size_t lpi_max) override;
  uint16_t get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) override;
  uint16_t get_lemma_splids(LemmaIdType id_lemma, uint16_t* splids, uint16_t splid_max,
                            bool arg_valid) override;
  size_t predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                 size_t npre_max, size_t b4_used) override;

  LemmaIdType put_lemma(const char16_t*, const uint16_t*, uint16_t, uint16_t) override { return 1; }
  LemmaIdType update_lemma(LemmaIdType, int16_t, bool) override { return 0; }
  LemmaIdType get_lemma_id(const char16_t*, const uint16_t*, uint16_t) override { return 0; }
  LmaScoreType get_lemma_score(LemmaIdType) override { return 0; }
  LmaScoreType get_lemma_score(const char16_t*, const uint16_t*, uint16_t) override { return 0; }
  bool remove_lemma(LemmaIdType) override { return false; }
  size_t get_total_lemma_count() override { return 0; }
  void set_total_lemma_count_of_others(size_t count) override;
  void flush_cache() override {}

  /// The system lemma id of a text of 1 to 8 characters, or 0.
  LemmaIdType get_lemma_id(const char16_t lemma_str[], uint16_t lemma_len);

  /// Whether a dictionary is loaded.
  bool is_loaded() const { return dict_list_ != nullptr; }
  /// Number of lemma ids in the trie.
  size_t get_lemma_num() const { return lma_idx_buf_len_ / kLemmaIdSize; }

 private:
  void free_resource(bool free_dict_list);
  bool load_dict(DictFileReader& reader);
  bool validate_trie() const;
  bool full_id_range_known(uint16_t id_start, uint16_t id_num) const;

  LemmaIdType get_lemma_id(size_t id_offset) const;
  uint16_t fill_lpi_buffer(LmaPsbItem lpi_items[], size_t max_size, const LmaNodeLE0* node);
  uint16_t fill_lpi_buffer(LmaPsbItem lpi_items[], size_t max_size, size_t homo_buf_off,
                           size_t homo_num, uint16_t lma_len);
  MileStoneHandle extend_dict0(MileStoneHandle from_handle, const DictExtPara* dep,
                               LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num);
  template <typename Node>
  MileStoneHandle extend_marked_nodes(const DictArray<Node>& nodes, size_t node_count,
                                      MileStoneHandle from_handle, const DictExtPara* dep,
                                      LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num);
  void extend_sons(uint32_t son_off, uint16_t son_num, const DictExtPara* dep,
                   LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num,
                   MileStoneHandle* ret_handle);
  bool try_extend(const uint16_t* splids, uint16_t splid_num, LemmaIdType id_lemma) const;

  std::unique_ptr<DictList> dict_list_;
  const SpellingTrie* spl_trie_;

  // The nodes and lemma ids are used where they lie in the file.
  DictArray<LmaNodeLE0> root_;  // the root, then one node per full spelling id
  DictArray<LmaNodeGE1> nodes_ge1_;
  std::vector<uint16_t> splid_le0_index_;  // first-level node of every full id, plus one
  size_t lma_node_num_le0_ = 0;
  size_t lma_node_num_ge1_ = 0;
  DictArray<unsigned char> lma_idx_buf_;
  size_t lma_idx_buf_len_ = 0;
  size_t total_lma_num_ = 0;
  size_t top_lmas_num_ = 0;

  std::vector<ParsingMark> parsing_marks_;
  uint16_t parsing_marks_pos_ = 0;
  std::vector<MileStone> mile_stones_;
  uint16_t mile_stones_pos_ = 0;
};

}  // namespace pavona::engine
