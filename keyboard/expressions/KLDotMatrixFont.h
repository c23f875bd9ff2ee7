#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavona {

/// Glyph lookup in a 12 x 12 dot-matrix table of GB2312 (94 zones of 94 positions, 24 bytes
/// a glyph, two bytes a row, the leftmost column in the highest bit) and the emoji drawing
/// made from a glyph.
class KLDotMatrixFont {
 public:
  static constexpr int kSize = 12;
  static constexpr int kGlyphBytes = 24;
  using Glyph = std::array<std::uint8_t, kGlyphBytes>;

  /// The first two bytes of the text's GB 18030 encoding; none when it encodes to fewer
  /// (one-byte characters, an empty text) or cannot be encoded.
  static std::optional<std::array<std::uint8_t, 2>> gbBytes(std::string_view text);

  /// The glyph of the text's first character in `table`; none when it has no glyph there:
  /// fewer than two GB bytes, a byte outside A1-FE (GBK and four-byte characters are not
  /// in the table, and a byte of A0 or FF would wrap into another place), or a place beyond
  /// the end of the table.
  static std::optional<Glyph> glyph(std::string_view text, std::string_view table);

  /// Whether column `column` (0..11) of row `row` has a dot.
  static bool dot(const Glyph& glyph, int row, int column);

  /// Twelve lines of twelve emoji, each line ending with a line feed: `foreground` where the
  /// glyph has a dot, `background` elsewhere (everywhere when there is no glyph).
  static std::string drawingText(const std::optional<Glyph>& glyph, std::string_view foreground,
                                 std::string_view background);
};

}  // namespace pavona
