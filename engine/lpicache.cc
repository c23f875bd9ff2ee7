/*
 * Keeps, for each spelling id below kLpiCacheSlots, a copy of the first lemma items put for it,
 * with a length per slot in which 0 means empty. The singleton is built and cleared on the first
 * get_instance. put_cache stores a prefix of the caller's sorted items; get_cache copies back as
 * many as the caller has room for.
 */
#include "engine/lpicache.h"

#include <algorithm>
#include <iterator>

namespace pavona::engine {

LpiCache& LpiCache::get_instance() {
  static LpiCache cache;
  return cache;
}

LpiCache::LpiCache() { clear(); }

void LpiCache::clear() {
  for (auto& slot : lpi_cache_) {
    for (auto& item : slot) item = LmaPsbItem{};
  }
  std::fill(std::begin(lpi_cache_len_), std::end(lpi_cache_len_), uint16_t{0});
}

bool LpiCache::is_cached(uint16_t splid) const {
  // A slot stored with zero items reads as not cached, so the next caller gathers its items again.
  return splid < kLpiCacheSlots && lpi_cache_len_[splid] != 0;
}

uint16_t LpiCache::put_cache(uint16_t splid, const LmaPsbItem lpi_items[], uint16_t lpi_num) {
  if (splid >= kLpiCacheSlots || lpi_items == nullptr) return 0;
  // Longer lists are cut to the first kMaxLpiCachePerId items; the caller's order decides which
  // survive.
  const uint16_t num = std::min<uint16_t>(lpi_num, kMaxLpiCachePerId);
  for (uint16_t pos = 0; pos < num; ++pos) lpi_cache_[splid][pos] = lpi_items[pos];
  lpi_cache_len_[splid] = num;
  return num;
}

uint16_t LpiCache::get_cache(uint16_t splid, LmaPsbItem lpi_items[], uint16_t lpi_max) const {
  if (splid >= kLpiCacheSlots || lpi_items == nullptr) return 0;
  // A caller with less room gets the first lpi_max items; the stored slot is untouched.
  const uint16_t num = std::min(lpi_cache_len_[splid], lpi_max);
  for (uint16_t pos = 0; pos < num; ++pos) lpi_items[pos] = lpi_cache_[splid][pos];
  return num;
}

}  // namespace pavona::engine
