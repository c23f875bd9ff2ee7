#include "platform/HtmlWords.h"

#include <string>

namespace pavona::platform {
namespace {

// Code point at `i` (advancing it); a malformed byte counts as one character.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return cp;
}

// Chinese, Japanese and Korean text and pictographs break between any two characters.
bool breaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x1F000;
}

// Punctuation that never starts a line: it stays with the character before it.
bool closesLine(char32_t c) {
  return c == 0x3001 || c == 0x3002 || (c >= 0x3009 && c <= 0x3011 && c % 2 == 1) || c == 0xFF01 ||
         c == 0xFF09 || c == 0xFF0C || c == 0xFF1A || c == 0xFF1B || c == 0xFF1F || c == 0x201D ||
         c == 0x2019;
}

}  // namespace

void splitHtmlWords(std::string_view text, const std::function<void(std::string_view)>& onWord,
                    const std::function<void(std::string_view)>& onSpace) {
  const std::string_view s = text;
  std::string word;
  bool wordBreaksAfter = false;
  auto flush = [&] {
    if (!word.empty()) onWord(word);
    word.clear();
    wordBreaksAfter = false;
  };
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const char32_t c = nextCodePoint(s, i);
    const std::string_view ch = s.substr(start, i - start);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      flush();
      onSpace(ch);
    } else if (closesLine(c)) {
      word += ch;
      wordBreaksAfter = true;
    } else if (breaksAnywhere(c)) {
      flush();
      word = ch;
      wordBreaksAfter = true;
    } else {
      if (wordBreaksAfter) flush();
      word += ch;
    }
  }
  flush();
}

}  // namespace pavona::platform
