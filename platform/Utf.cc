/*
 * Converts between UTF-8 and UTF-16 through ICU's UnicodeString, and steps through UTF-8 one code
 * point at a time with ICU's U8_NEXT. Counting, splitting and validation are all built on that
 * stepper, so an ill-formed sequence is handled the same way everywhere. The character-class
 * checks use fixed ranges or ICU properties.
 */
#include "platform/Utf.h"

#include <algorithm>
#include <climits>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace pavona::platform {
namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string Utf::toUtf16(std::string_view utf8) {
  // ICU lengths are int32_t, so longer input returns an empty string rather than a truncated one.
  if (utf8.size() > INT32_MAX) return {};
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

std::string Utf::toUtf8(std::u16string_view utf16) {
  if (utf16.size() > INT32_MAX) return {};
  icu::UnicodeString s(utf16.data(), static_cast<int32_t>(utf16.size()));
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Builds the whole UTF-16 string just to measure it.
std::size_t Utf::utf16Length(std::string_view utf8) { return toUtf16(utf8).size(); }

std::string Utf::utf16Substring(std::string_view utf8, std::size_t start, std::size_t length) {
  std::u16string units = toUtf16(utf8);
  if (start >= units.size()) return {};
  // Comparing length with the remaining room avoids overflowing start + length, as with the npos
  // default. With 5 units, start 2 and npos, end is 5.
  std::size_t end = length >= units.size() - start ? units.size() : start + length;
  // Never hand out a lone surrogate.
  if (isLowSurrogate(units[start])) ++start;
  // "a😀b" is a, D83D, DE00, b. With start 0 and length 2, end is 2; units[1] is high and units[2]
  // low, so end drops to 1 and only "a" comes back.
  if (end < units.size() && end > start && isHighSurrogate(units[end - 1]) &&
      isLowSurrogate(units[end])) {
    --end;
  }
  // After the trims the range can be empty, for example start 1 and length 1 inside a single pair.
  if (start >= end) return {};
  return toUtf8(std::u16string_view(units).substr(start, end - start));
}

std::optional<char32_t> Utf::next(std::string_view utf8, std::size_t& at) {
  // A character takes at most four bytes: decode from a window of them, whatever the text's
  // length.
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data() + at);
  // The window is at most four bytes from `at`, so the length always fits int32_t.
  const auto length = static_cast<int32_t>(std::min<std::size_t>(utf8.size() - at, 4));
  int32_t i = 0;
  UChar32 c;
  // U8_NEXT moves i past the sequence and sets c negative when it is ill-formed.
  U8_NEXT(s, i, length, c);
  at += static_cast<std::size_t>(i);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::vector<std::string> Utf::codePoints(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    next(utf8, at);
    // Each piece is exactly the bytes next consumed, ill-formed ones included, so the pieces
    // concatenate back to the input.
    out.emplace_back(utf8.substr(start, at - start));
  }
  return out;
}

std::size_t Utf::codePointCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < utf8.size(); ++count) next(utf8, at);
  return count;
}

bool Utf::isValidUtf8(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    if (!next(utf8, at)) return false;
  }
  return true;
}

bool Utf::breaksOrTurnsText(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool Utf::isNoncharacter(char32_t c) {
  // Values above U+10FFFF are not code points and return false without asking ICU.
  return c <= 0x10ffff &&
         u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_NONCHARACTER_CODE_POINT) != 0;
}

bool Utf::isFormatCharacter(char32_t c) {
  return c <= 0x10ffff && u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

}  // namespace pavona::platform
