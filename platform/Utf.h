#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavona::platform {

/// UTF-8 <-> UTF-16 conversion. Invalid sequences become U+FFFD; nothing throws.
class Utf {
 public:
  static std::u16string toUtf16(std::string_view utf8);
  static std::string toUtf8(std::u16string_view utf16);
  /// Length in UTF-16 units (what the text system counts): "中" is 1, "😀" is 2.
  static std::size_t utf16Length(std::string_view utf8);
  /// UTF-16 units [start, start+length) of `utf8`, clamped to the text, back as UTF-8.
  /// A cut through a surrogate pair drops the half character.
  static std::string utf16Substring(std::string_view utf8, std::size_t start,
                                    std::size_t length = std::u16string::npos);
  /// The code point that starts at byte `at` of `utf8` (which it must lie inside), moving `at`
  /// past it; none for an ill-formed sequence, which `at` moves past as one piece (the longest
  /// start of a well-formed character, or one byte), so that a walk always ends.
  static std::optional<char32_t> next(std::string_view utf8, std::size_t& at);
  /// The text cut into one string per code point, as `next` steps through it: an ill-formed
  /// sequence is a piece of its own, so the pieces always join back into `utf8`.
  static std::vector<std::string> codePoints(std::string_view utf8);
  /// The number of steps `next` takes through `utf8`: its code points, each ill-formed sequence
  /// counting as one.
  static std::size_t codePointCount(std::string_view utf8);
  /// True when `utf8` is well-formed UTF-8.
  static bool isValidUtf8(std::string_view utf8);
  /// Characters that end a line or turn the text around them where it is shown: the C0 and
  /// C1 controls, DEL, the line and paragraph separators and the bidirectional embeddings,
  /// overrides and isolates.
  static bool breaksOrTurnsText(char32_t c);
  /// Code points Unicode keeps for a program's own use, never to be exchanged as text:
  /// U+FDD0..U+FDEF and the last two of every plane (U+FFFE, U+FFFF, U+1FFFE...).
  static bool isNoncharacter(char32_t c);
  /// Format characters (general category Cf): invisible themselves, they change how the text
  /// around them reads, joins or runs (marks of direction, zero-width spaces and joiners, the
  /// byte-order mark, interlinear annotation marks, tag characters...).
  static bool isFormatCharacter(char32_t c);
};

}  // namespace pavona::platform
