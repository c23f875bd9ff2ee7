#pragma once
// The 12 x 12 dot-matrix table of GB2312 ("HZK12"): 94 zones of 94 positions, 24 bytes a
// glyph, row by row; each row is two bytes, columns 0-7 in the first byte and 8-11 in the
// high half of the second, leftmost column in the highest bit.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pavona::tools {

constexpr int kHzkSize = 12;
constexpr int kHzkGlyphBytes = 24;
constexpr int kHzkZones = 94;

/// Dots of one glyph: [row][column], row 0 at the top.
using DotGlyph = std::array<std::array<bool, kHzkSize>, kHzkSize>;

std::array<std::uint8_t, kHzkGlyphBytes> packGlyph(const DotGlyph& glyph);

/// The character at GB2312 zone and position (both 1..94), or none where GB2312 leaves the
/// place empty.
std::optional<char32_t> gb2312Character(int zone, int position);

/// The whole table; places without a character, or whose glyph `draw` does not give, stay
/// blank (all zero).
std::string buildHzk12(const std::function<std::optional<DotGlyph>(char32_t)>& draw);

/// Renders characters of an outline font at 12 pixels, one bit a pixel, on a baseline fixed
/// for the whole table so that punctuation keeps its place in the em square.
class FontRasterizer {
 public:
  ~FontRasterizer();
  /// Null (and `error` set) when the font cannot be opened.
  static std::unique_ptr<FontRasterizer> open(const std::filesystem::path& font,
                                              std::string* error);
  /// The glyph, or none when the font has no glyph for `c`.
  std::optional<DotGlyph> draw(char32_t c) const;

 private:
  struct Face;
  explicit FontRasterizer(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};

}  // namespace pavona::tools
