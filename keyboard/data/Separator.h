#pragma once
// Segment strings: pinyin whose syllable boundaries are apostrophes ("ni'hao").
// A segment is a run between apostrophes; an empty run counts. Every function
// leaves its argument unchanged and accepts any bytes without failing.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pavona::Separator {

/// Number of pieces when split at every "'": at least 1 ("" gives 1, "ni'" gives 2).
std::size_t segmentCount(std::string_view s);

/// A missing string has no segments (0); otherwise as above.
template <class T>
requires std::same_as<std::remove_cvref_t<T>, std::optional<std::string>> std::size_t segmentCount(
    const T& s) {
  return s ? segmentCount(std::string_view(*s)) : 0;
}

/// The pieces split at every "'", in order, empty pieces kept.
std::vector<std::string> segments(std::string_view s);

/// The string with every "'" removed.
std::string trimmedCommaString(std::string_view s);

/// Length in UTF-16 units of trimmedCommaString.
std::size_t lengthWithOutComma(std::string_view s);

/// Keypad digits of the letters a-z ("xi'an" gives "9426"); other characters add nothing.
std::string numberString(std::string_view s);

/// Segments n to the last joined with "'"; "" when n equals the segment count;
/// nothing when there are fewer than n segments (or n is negative).
std::optional<std::string> lastStringFrom(std::string_view s, long n);

/// The first n segments joined with "'" ("" for n <= 0); nothing when there are fewer than n.
std::optional<std::string> firstString(std::string_view s, long n);

/// Drops one trailing "'" if present, then the last segment ("ni'hao'" gives "ni").
std::string removeLastCommaComponent(std::string_view s);

/// The last segment.
std::string lastCommaComponent(std::string_view s);

/// For exactly three segments: the first, the last, the first two or the last two
/// (the pairs concatenated without a separator); otherwise nothing.
std::optional<std::string> firstOnePsbString(std::string_view s);
std::optional<std::string> lastOnePsbString(std::string_view s);
std::optional<std::string> firstTwoPsbString(std::string_view s);
std::optional<std::string> lastTwoPsbString(std::string_view s);

/// Number of case-insensitive matches of the regular expression (ECMAScript syntax);
/// 0 for a pattern that does not compile.
std::size_t occuranceOfString(std::string_view s, std::string_view pattern);

}  // namespace pavona::Separator
