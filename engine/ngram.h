#pragma once
// Unigram scores of the system lemmas: each lemma id has one of 256
// frequency classes, each class a psb.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/dictdef.h"
#include "engine/dictfile.h"

namespace pavona::engine {

class NGram {
 public:
  static constexpr size_t kCodeBookSize = 256;

  static NGram& get_instance();

  NGram(const NGram&) = delete;
  NGram& operator=(const NGram&) = delete;

  /// Reads the unigram section at the file's position; a short or malformed
  /// section leaves the previous tables alone.
  bool load_ngram(FILE* fp);
  bool load_ngram(DictFileReader& reader);

  /// Class psb of a system lemma plus the compensation; 65535 for an id the
  /// model does not know.
  float get_uni_psb(LemmaIdType lma_id) const;

  /// Number of occurrences in the other dictionaries; makes system lemmas a
  /// little less probable as the user dictionary grows.
  void set_total_freq_none_sys(size_t freq_none_sys);

  size_t get_idx_num() const { return idx_num_; }
  float get_sys_compensation() const { return sys_score_compensation_; }

 private:
  NGram() = default;

  bool initialized_ = false;
  size_t idx_num_ = 0;
  size_t total_freq_none_sys_ = 0;
  float sys_score_compensation_ = 0;
  uint16_t freq_codes_[kCodeBookSize] = {};
  DictArray<uint8_t> lma_freq_idx_;
};

}  // namespace pavona::engine
