/*
 * Checks the HZK12 font table. A 12×12 glyph packs into 24 bytes, two per row and high bit first,
 * with the last four bits of each row unused. GB2312 zone and position map to characters, and the
 * whole table puts each glyph at its zone-major slot.
 */
#include <gtest/gtest.h>

#include "tools/exprdata/Hzk12Builder.h"

namespace pavona::tools {
namespace {

TEST(Hzk12BuilderTest, PacksRowsHighBitFirstWithTwelveColumns) {
  DotGlyph glyph{};
  glyph[0][0] = true;    // byte 0, 0x80
  glyph[0][7] = true;    // byte 0, 0x01
  glyph[0][8] = true;    // byte 1, 0x80
  glyph[0][11] = true;   // byte 1, 0x10
  glyph[11][11] = true;  // byte 23, 0x10
  auto bytes = packGlyph(glyph);
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[1], 0x90);
  EXPECT_EQ(bytes[23], 0x10);
  // Every byte in between stays zero.
  for (int i = 2; i < 23; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(Hzk12BuilderTest, FindsGb2312CharactersByZoneAndPosition) {
  struct Case {
    int zone, position;
    std::optional<char32_t> c;
  } cases[] = {
      {1, 1, U'\u3000'},    {16, 1, U'啊'},        {50, 27, U'一'},
      {54, 48, U'中'},      {10, 1, std::nullopt},  // an empty zone
      {0, 1, std::nullopt}, {95, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.zone) + "/" + std::to_string(c.position));
    // Zones run from 1 to 94; zone 0, zone 95 and the empty zone 10 give no character.
    EXPECT_EQ(gb2312Character(c.zone, c.position), c.c);
  }
}

TEST(Hzk12BuilderTest, TablePutsEachGlyphAtItsPlace) {
  DotGlyph full{};
  for (auto& row : full) row.fill(true);
  auto table = buildHzk12([&](char32_t c) -> std::optional<DotGlyph> {
    if (c == U'中') return full;
    return std::nullopt;
  });
  // 94 zones of 94 positions at 24 bytes each: 8836 × 24 = 212064.
  ASSERT_EQ(table.size(), 212064u);
  // 中 is zone 54, position 48, both counted from zero here.
  size_t offset = (53 * 94 + 47) * 24;
  EXPECT_EQ(static_cast<unsigned char>(table[offset]), 0xFF);
  // A full row packs as 0xFF then 0xF0, its 12 set bits.
  EXPECT_EQ(static_cast<unsigned char>(table[offset + 1]), 0xF0);
  size_t set = 0;
  for (char b : table) set += b != 0;
  // Characters the callback lacks stay zero, so only the 24 bytes of 中 are set.
  EXPECT_EQ(set, 24u);
}

}  // namespace
}  // namespace pavona::tools
