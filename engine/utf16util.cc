/*
 * Compares, copies and measures zero-terminated 16-bit text unit by unit, each loop stopping at
 * the first zero.
 */
#include "engine/utf16util.h"

namespace pavona::engine {

int utf16_strcmp(const char16_t* str1, const char16_t* str2) {
  size_t pos = 0;
  while (str1[pos] == str2[pos] && str1[pos] != 0) ++pos;
  // Units are widened to int before subtracting, so "ab" against "ac" gives 'b' - 'c' = -1.
  return static_cast<int>(str1[pos]) - static_cast<int>(str2[pos]);
}

int utf16_strncmp(const char16_t* str1, const char16_t* str2, size_t size) {
  size_t pos = 0;
  while (pos < size && str1[pos] == str2[pos] && str1[pos] != 0) ++pos;
  // Reaching `size` means every compared unit matched.
  if (pos == size) return 0;
  return static_cast<int>(str1[pos]) - static_cast<int>(str2[pos]);
}

char16_t* utf16_strncpy(char16_t* dst, const char16_t* src, size_t size) {
  if (dst == nullptr || src == nullptr || size == 0) return nullptr;
  if (src == dst) return dst;
  for (size_t pos = 0; pos < size; ++pos) {
    dst[pos] = src[pos];
    // Units after the copied zero are left as they were, not padded.
    if (src[pos] == 0) break;
  }
  return dst;
}

size_t utf16_strlen(const char16_t* str) {
  if (str == nullptr) return 0;
  size_t len = 0;
  while (str[len] != 0) ++len;
  return len;
}

}  // namespace pavona::engine
