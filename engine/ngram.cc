/*
 * Serves the unigram model as one process-wide instance, built on the first get_instance call:
 * load_ngram fills a 256-entry psb codebook and one class byte per system lemma, get_uni_psb reads
 * a lemma's psb through its class, and set_total_freq_none_sys sets a penalty added to every such
 * answer.
 */
#include "engine/ngram.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/dictfile.h"

namespace pavona::engine {

NGram& NGram::get_instance() {
  static NGram instance;
  return instance;
}

bool NGram::load_ngram(FILE* fp) {
  return load_from_file(fp, [this](DictFileReader& reader) { return load_ngram(reader); });
}

bool NGram::load_ngram(DictFileReader& reader) {
  uint32_t idx_num = 0;
  if (!reader.read_u32(&idx_num)) return false;
  uint16_t codes[kCodeBookSize];
  for (auto& code : codes) {
    if (!reader.read_u16(&code)) return false;
  }
  DictArray<uint8_t> freq_idx;
  if (!reader.read_array(idx_num, &freq_idx)) return false;

  // Members change only after every read has succeeded, so a short section leaves the old tables
  // in use.
  idx_num_ = idx_num;
  std::copy(std::begin(codes), std::end(codes), std::begin(freq_codes_));
  lma_freq_idx_ = std::move(freq_idx);
  total_freq_none_sys_ = 0;
  initialized_ = true;
  return true;
}

float NGram::get_uni_psb(LemmaIdType lma_id) const {
  if (!initialized_ || lma_id >= idx_num_) return static_cast<float>(kPsbUnknown);
  return static_cast<float>(freq_codes_[lma_freq_idx_[lma_id]]) + sys_score_compensation_;
}

void NGram::set_total_freq_none_sys(size_t freq_none_sys) {
  total_freq_none_sys_ = freq_none_sys;
  if (freq_none_sys == 0) {
    sys_score_compensation_ = 0;
    return;
  }
  // Example: 100000000 other occurrences give factor 0.5, so each system psb rises by -800 * ln
  // 0.5, about 554.
  const double factor = 100000000.0 / (static_cast<double>(freq_none_sys) + 100000000.0);
  sys_score_compensation_ = static_cast<float>(std::log(factor) * -800.0);
}

}  // namespace pavona::engine
