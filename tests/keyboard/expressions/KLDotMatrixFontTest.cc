#include <gtest/gtest.h>

#include "keyboard/expressions/KLDotMatrixFont.h"

namespace pavona {
namespace {

// A synthetic table of zones 1 to `zones`: the first two bytes of every glyph hold its
// number, so a lookup shows which place it read.
std::string syntheticTable(int zones) {
  std::string table(static_cast<size_t>(zones) * 94 * 24, '\0');
  for (size_t glyph = 0; glyph < table.size() / 24; ++glyph) {
    table[glyph * 24] = static_cast<char>(glyph >> 8);
    table[glyph * 24 + 1] = static_cast<char>(glyph & 0xFF);
  }
  return table;
}

std::optional<size_t> placeOf(const std::string& text, const std::string& table) {
  auto glyph = KLDotMatrixFont::glyph(text, table);
  if (!glyph) return std::nullopt;
  return static_cast<size_t>((*glyph)[0]) << 8 | (*glyph)[1];
}

TEST(KLDotMatrixFontTest, FindsGlyphsByGbZoneAndPosition) {
  std::string table = syntheticTable(94);
  struct Case {
    const char* text;
    std::optional<size_t> glyph;
  } cases[] = {
      {"啊", 15 * 94 + 0},  {"一", 49 * 94 + 26},   {"中", 53 * 94 + 47},
      {"\u3000", 0},        {"中文", 53 * 94 + 47},  // the first character only
      {"丂", std::nullopt},                          // GBK 81 40: zone 225, beyond any table
      {"癅", std::nullopt},  // GBK B0 40: its second byte would wrap into zone 17
      {"A", std::nullopt},  {"7", std::nullopt},    {" ", std::nullopt},
      {"\n", std::nullopt}, {"", std::nullopt},     {"😀", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(placeOf(c.text, table), c.glyph);
  }
  auto bytes = KLDotMatrixFont::gbBytes("癅");
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 0xB0);
  EXPECT_EQ((*bytes)[1], 0x40);
}

TEST(KLDotMatrixFontTest, BoundsCheckAtTheEndOfAShortTable) {
  // A table of two zones holds Ⅻ (A2 FC, zone 2 position 92) but not 啊 (zone 16).
  std::string table = syntheticTable(2);
  EXPECT_EQ(placeOf("Ⅻ", table), 94 + 91);
  EXPECT_EQ(placeOf("啊", table), std::nullopt);
  auto twelve = KLDotMatrixFont::gbBytes("Ⅻ");
  ASSERT_TRUE(twelve);
  // The glyph ending exactly at the end of the table is drawn; one byte more is not.
  std::string exact(table.begin(), table.begin() + static_cast<long>(((*twelve)[0] - 0xA1) * 94 +
                                                                     ((*twelve)[1] - 0xA1) + 1) *
                                                       24);
  EXPECT_TRUE(KLDotMatrixFont::glyph("Ⅻ", exact));
  EXPECT_FALSE(KLDotMatrixFont::glyph("Ⅻ", exact.substr(0, exact.size() - 1)));
  EXPECT_FALSE(KLDotMatrixFont::glyph("\u3000", std::string(23, '\0')));
  EXPECT_FALSE(KLDotMatrixFont::glyph("\u3000", ""));
}

TEST(KLDotMatrixFontTest, DrawsTwelveLinesOfTwelveEmoji) {
  KLDotMatrixFont::Glyph full;
  full.fill(0xFF);
  KLDotMatrixFont::Glyph blank{};
  KLDotMatrixFont::Glyph corner{};
  corner[0] = 0x80;   // row 0, column 0
  corner[23] = 0x1F;  // row 11: column 11 and four ignored low bits

  std::string line;
  for (int i = 0; i < 12; ++i) line += "❄️";
  std::string allBackground;
  for (int i = 0; i < 12; ++i) allBackground += line + "\n";
  EXPECT_EQ(KLDotMatrixFont::drawingText(blank, "🍀", "❄️"), allBackground);
  EXPECT_EQ(KLDotMatrixFont::drawingText(std::nullopt, "🍀", "❄️"), allBackground);

  std::string fullText = KLDotMatrixFont::drawingText(full, "x", "o");
  EXPECT_EQ(
      fullText, std::string(12, 'x') + "\n" + [] {
        std::string rest;
        for (int i = 0; i < 11; ++i) rest += std::string(12, 'x') + "\n";
        return rest;
      }());
  std::string cornerText = KLDotMatrixFont::drawingText(corner, "x", "o");
  EXPECT_EQ(cornerText.substr(0, 13), "xooooooooooo\n");
  EXPECT_EQ(cornerText.substr(13 * 11), "ooooooooooox\n");
}

}  // namespace
}  // namespace pavona
