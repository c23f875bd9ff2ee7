/*
 * Wraps the C library's qsort and bsearch so that a null array, or one too short to need work, is
 * skipped; it also supplies the three-way comparators that order lemma items by psb, by psb per
 * character, by hanzi or by text.
 */
#include "engine/sortsearch.h"

#include <cstdlib>

#include "engine/utf16util.h"

namespace pavona::engine {

void myqsort(void* base, size_t num, size_t size, CompareFn cmp) {
  if (base == nullptr || num < 2) return;
  std::qsort(base, num, size, cmp);
}

void* mybsearch(const void* key, const void* base, size_t num, size_t size, CompareFn cmp) {
  if (base == nullptr || num == 0) return nullptr;
  return std::bsearch(key, base, num, size, cmp);
}

// Adding 3 and clearing the two low bits rounds up: 5 gives 8, 8 stays 8.
size_t align_to_int32_t(size_t size) { return (size + 3) & ~static_cast<size_t>(3); }

int cmp_lpi_with_psb(const void* p1, const void* p2) {
  const auto* a = static_cast<const LmaPsbItem*>(p1);
  const auto* b = static_cast<const LmaPsbItem*>(p2);
  if (a->psb > b->psb) return 1;
  if (a->psb < b->psb) return -1;
  return 0;
}

int cmp_lpi_with_unified_psb(const void* p1, const void* p2) {
  const auto* a = static_cast<const LmaPsbItem*>(p1);
  const auto* b = static_cast<const LmaPsbItem*>(p2);
  // Per-character psb compared without division.
  const uint32_t up1 = static_cast<uint32_t>(a->psb) * b->lma_len;
  const uint32_t up2 = static_cast<uint32_t>(b->psb) * a->lma_len;
  if (up1 < up2) return -1;
  if (up1 > up2) return 1;
  return 0;
}

int cmp_lpi_with_hanzi(const void* p1, const void* p2) {
  const auto* a = static_cast<const LmaPsbItem*>(p1);
  const auto* b = static_cast<const LmaPsbItem*>(p2);
  if (a->hanzi < b->hanzi) return -1;
  if (a->hanzi > b->hanzi) return 1;
  return 0;
}

int cmp_lpsi_with_str(const void* p1, const void* p2) {
  return utf16_strcmp(static_cast<const LmaPsbStrItem*>(p1)->str,
                      static_cast<const LmaPsbStrItem*>(p2)->str);
}

}  // namespace pavona::engine
