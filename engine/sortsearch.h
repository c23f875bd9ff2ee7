#pragma once
// Sorting and searching of plain arrays with C-style comparators, plus the
// comparators of lemma items used across the engine.

#include <cstddef>

#include "engine/dictdef.h"

namespace pavona::engine {

using CompareFn = int (*)(const void*, const void*);

void myqsort(void* base, size_t num, size_t size, CompareFn cmp);
void* mybsearch(const void* key, const void* base, size_t num, size_t size, CompareFn cmp);

/// n rounded up to a multiple of 4.
size_t align_to_int32_t(size_t size);

/// A lemma item with its text, for sorting by text.
struct LmaPsbStrItem {
  LmaPsbItem lpi;
  char16_t str[kMaxLemmaSize + 1];
};

int cmp_lpi_with_psb(const void* p1, const void* p2);
int cmp_lpi_with_unified_psb(const void* p1, const void* p2);
int cmp_lpi_with_hanzi(const void* p1, const void* p2);
int cmp_lpsi_with_str(const void* p1, const void* p2);

}  // namespace pavona::engine
