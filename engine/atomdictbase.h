#pragma once
// The dictionary interface shared by the system dictionary (DictTrie) and
// the user dictionary: loading, incremental extension by spelling ids,
// lemma lookup and learning.

#include <cstddef>
#include <cstdint>

#include "engine/dictdef.h"

namespace pavona::engine {

class AtomDictBase {
 public:
  virtual ~AtomDictBase() = default;

  /// Loads the dictionary file; its lemmas get ids from start_id on.
  virtual bool load_dict(const char* file_name, LemmaIdType start_id, LemmaIdType end_id) = 0;
  virtual bool close_dict() = 0;
  virtual size_t number_of_lemmas() = 0;

  /// from_step 0 forgets every milestone; otherwise the milestones from
  /// from_handle on are dropped.
  virtual void reset_milestones(uint16_t from_step, MileStoneHandle from_handle) = 0;

  /// Extends the chain at from_handle by the spelling of dep; writes at most
  /// lpi_max items and their number to lpi_num. Returns the new handle, 0
  /// when the chain cannot continue.
  virtual MileStoneHandle extend_dict(MileStoneHandle from_handle, const DictExtPara* dep,
                                      LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) = 0;

  /// Lemmas whose spellings are exactly the ids (half ids stand for their range).
  virtual size_t get_lpis(const uint16_t* splid_str, uint16_t splid_str_len, LmaPsbItem* lpi_items,
                          size_t lpi_max) = 0;

  /// Text of a lemma with a terminator; its length, 0 when unknown or too long.
  virtual uint16_t get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) = 0;

  /// Full spelling ids of a lemma. With arg_valid the given ids (half or
  /// full) restrict the answer and splid_max must equal the lemma's length.
  virtual uint16_t get_lemma_splids(LemmaIdType id_lemma, uint16_t* splids, uint16_t splid_max,
                                    bool arg_valid) = 0;

  virtual size_t predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                         size_t npre_max, size_t b4_used) = 0;

  virtual LemmaIdType put_lemma(const char16_t* lemma_str, const uint16_t* splids,
                                uint16_t lemma_len, uint16_t count) = 0;
  virtual LemmaIdType update_lemma(LemmaIdType lemma_id, int16_t delta_count, bool selected) = 0;
  virtual LemmaIdType get_lemma_id(const char16_t* lemma_str, const uint16_t* splids,
                                   uint16_t lemma_len) = 0;
  virtual LmaScoreType get_lemma_score(LemmaIdType lemma_id) = 0;
  virtual LmaScoreType get_lemma_score(const char16_t* lemma_str, const uint16_t* splids,
                                       uint16_t lemma_len) = 0;
  virtual bool remove_lemma(LemmaIdType lemma_id) = 0;
  virtual size_t get_total_lemma_count() = 0;
  virtual void set_total_lemma_count_of_others(size_t count) = 0;
  virtual void flush_cache() = 0;
};

}  // namespace pavona::engine
