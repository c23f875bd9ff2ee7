/*
 * Splits and reassembles apostrophe-separated pinyin. segments() cuts at every apostrophe and
 * keeps empty pieces, and the slicing functions rebuild their results from those pieces with the
 * local join. Counting and stripping scan the bytes directly, and the length and keypad-digit
 * functions work on the stripped string. The three-piece accessors answer only for exactly three
 * segments, and occuranceOfString is a separate case-insensitive regular-expression count.
 */
#include "keyboard/data/Separator.h"

#include <regex>

#include "keyboard/data/KLResourceManager.h"
#include "platform/Utf.h"

namespace pavona::Separator {
namespace {

// Glues parts[from, to) with an apostrophe between neighbours, and from == to yields ""; for
// example {"xi","an","ge"} from 1 to 3 gives "an'ge".
std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += '\'';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::size_t segmentCount(std::string_view s) {
  // Starts at one because n apostrophes cut a string into n + 1 pieces, so "'" counts 2.
  std::size_t count = 1;
  for (char c : s) count += c == '\'';
  return count;
}

// Each search starts just after the previous apostrophe, and the tail after the last one is always
// pushed, so "ni'" yields {"ni", ""} and the result is never empty.
std::vector<std::string> segments(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = s.find('\'', start);
    if (end == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
}

std::string trimmedCommaString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\'') out += c;
  return out;
}

std::size_t lengthWithOutComma(std::string_view s) {
  return platform::Utf::utf16Length(trimmedCommaString(s));
}

std::string numberString(std::string_view s) {
  return KLResourceManager::numberOfPinyin(trimmedCommaString(s));
}

std::optional<std::string> lastStringFrom(std::string_view s, long n) {
  auto parts = segments(s);
  // n may equal the segment count, which gives the empty join; "ni'hao" with n = 1 gives "hao".
  if (n < 0 || static_cast<std::size_t>(n) > parts.size()) return std::nullopt;
  return join(parts, static_cast<std::size_t>(n), parts.size());
}

std::optional<std::string> firstString(std::string_view s, long n) {
  auto parts = segments(s);
  // The size test runs before the n <= 0 case, so any positive n past the end gives nothing;
  // "ni'hao" with n = 2 gives "ni'hao".
  if (n > 0 && static_cast<std::size_t>(n) > parts.size()) return std::nullopt;
  if (n <= 0) return std::string();
  return join(parts, 0, static_cast<std::size_t>(n));
}

std::string removeLastCommaComponent(std::string_view s) {
  if (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  auto parts = segments(s);
  // segments never returns an empty vector, so size() - 1 cannot wrap; "" and "ni" both give "".
  return join(parts, 0, parts.size() - 1);
}

std::string lastCommaComponent(std::string_view s) {
  std::size_t at = s.rfind('\'');
  // Without an apostrophe the whole string is its own last segment.
  return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

std::optional<std::string> firstOnePsbString(std::string_view s) {
  auto parts = segments(s);
  if (parts.size() != 3) return std::nullopt;
  return parts[0];
}

std::optional<std::string> lastOnePsbString(std::string_view s) {
  auto parts = segments(s);
  if (parts.size() != 3) return std::nullopt;
  return parts[2];
}

std::optional<std::string> firstTwoPsbString(std::string_view s) {
  auto parts = segments(s);
  if (parts.size() != 3) return std::nullopt;
  return parts[0] + parts[1];
}

std::optional<std::string> lastTwoPsbString(std::string_view s) {
  auto parts = segments(s);
  if (parts.size() != 3) return std::nullopt;
  return parts[1] + parts[2];
}

std::size_t occuranceOfString(std::string_view s, std::string_view pattern) {
  try {
    // The pattern is compiled anew on every call, and a pattern std::regex rejects throws
    // regex_error, which the catch turns into 0.
    std::regex re(pattern.begin(), pattern.end(), std::regex::ECMAScript | std::regex::icase);
    // Counts successive non-overlapping matches by walking the iterator to its end.
    return static_cast<std::size_t>(std::distance(
        std::cregex_iterator(s.data(), s.data() + s.size(), re), std::cregex_iterator()));
  } catch (const std::regex_error&) {
    return 0;
  }
}

}  // namespace pavona::Separator
