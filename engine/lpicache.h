#pragma once
// Remembers the best lemma items of each half spelling id, so that the
// decoder does not gather the many lemmas of an abbreviation twice.

#include <cstdint>

#include "engine/dictdef.h"

namespace pavona::engine {

class LpiCache {
 public:
  static LpiCache& get_instance();

  LpiCache(const LpiCache&) = delete;
  LpiCache& operator=(const LpiCache&) = delete;

  bool is_cached(uint16_t splid) const;
  /// Keeps the first items (at most 15; the caller sorted them). splid must
  /// be a half id; anything else stores nothing.
  uint16_t put_cache(uint16_t splid, const LmaPsbItem lpi_items[], uint16_t lpi_num);
  uint16_t get_cache(uint16_t splid, LmaPsbItem lpi_items[], uint16_t lpi_max) const;

  /// Forgets every slot. Lemma ids are only meaningful for the dictionaries
  /// that produced them, so every dictionary (re)load clears the cache.
  void clear();

 private:
  LpiCache();

  LmaPsbItem lpi_cache_[kLpiCacheSlots][kMaxLpiCachePerId];
  uint16_t lpi_cache_len_[kLpiCacheSlots];
};

}  // namespace pavona::engine
