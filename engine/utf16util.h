#pragma once
// The engine's helpers for zero-terminated 16-bit text.

#include <cstddef>

namespace pavona::engine {

/// Difference of the first differing units, 0 when equal.
int utf16_strcmp(const char16_t* str1, const char16_t* str2);
/// The same over at most n units.
int utf16_strncmp(const char16_t* str1, const char16_t* str2, size_t size);
/// Copies up to n units, stopping after a copied zero. Null when a pointer is
/// null or n is 0; nothing is copied when both are the same.
char16_t* utf16_strncpy(char16_t* dst, const char16_t* src, size_t size);
size_t utf16_strlen(const char16_t* str);

}  // namespace pavona::engine
