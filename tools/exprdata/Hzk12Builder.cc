/*
 * Builds the GB2312 dot-matrix table by walking every zone and position. buildHzk12 turns each
 * place into a Unicode character through gb2312Character, asks the `draw` callback for a glyph,
 * packs it with packGlyph and copies the bytes into a zero-filled table. FontRasterizer is the
 * usual `draw`: open loads a FreeType face at 12 pixels and fixes one baseline from the face's
 * ascender and descender. draw renders each character in monochrome onto the 12 x 12 grid against
 * that baseline. The private Face holds the FreeType library and face handles and releases them
 * when the rasterizer is destroyed.
 */
#include "tools/exprdata/Hzk12Builder.h"

#include <cmath>

#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H

namespace pavona::tools {

// Dot (row, column) goes to byte 2 * row + column / 8 at bit 0x80 >> (column % 8). For example,
// row 3, column 10 lands in byte 7 at bit 0x20. Columns stop at 11, so the low four bits of every
// second byte stay zero.
std::array<std::uint8_t, kHzkGlyphBytes> packGlyph(const DotGlyph& glyph) {
  std::array<std::uint8_t, kHzkGlyphBytes> bytes{};
  for (int row = 0; row < kHzkSize; ++row) {
    for (int column = 0; column < kHzkSize; ++column) {
      if (!glyph[row][column]) continue;
      int byte = 2 * row + column / 8;
      bytes[byte] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
    }
  }
  return bytes;
}

std::optional<char32_t> gb2312Character(int zone, int position) {
  // Places outside 1..94 never reach iconv. Each call opens and closes its own descriptor, so a
  // full table opens 8836 of them.
  if (zone < 1 || zone > kHzkZones || position < 1 || position > kHzkZones) return std::nullopt;
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // The EUC form of a place is 0xA0 plus each index, so zone 16, position 1 becomes the bytes 0xB0
  // 0xA1.
  char in[2] = {static_cast<char>(0xA0 + zone), static_cast<char>(0xA0 + position)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in, outLeft = sizeof out;
  size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // A place counts only when both bytes were consumed and exactly one 4-byte UTF-32 unit came out;
  // anything else is an empty place.
  if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
    return std::nullopt;
  }
  // The four UTF-32LE bytes are assembled low byte first.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

std::string buildHzk12(const std::function<std::optional<DotGlyph>(char32_t)>& draw) {
  // The table holds 94 * 94 * 24 = 212064 bytes, all zero, so every skipped place stays blank.
  std::string table(static_cast<size_t>(kHzkZones) * kHzkZones * kHzkGlyphBytes, '\0');
  for (int zone = 1; zone <= kHzkZones; ++zone) {
    for (int position = 1; position <= kHzkZones; ++position) {
      auto c = gb2312Character(zone, position);
      if (!c) continue;
      auto glyph = draw(*c);
      if (!glyph) continue;
      auto bytes = packGlyph(*glyph);
      // Places are stored zone-major, so zone 1, position 2 starts at byte 24.
      size_t offset = static_cast<size_t>((zone - 1) * kHzkZones + (position - 1)) * kHzkGlyphBytes;
      table.replace(offset, bytes.size(), reinterpret_cast<const char*>(bytes.data()),
                    bytes.size());
    }
  }
  return table;
}

// Owns the FreeType handles; the face is released before the library it was created from.
struct FontRasterizer::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int baseline = 0;  // row of the baseline, from the top of the cell
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

FontRasterizer::FontRasterizer(std::unique_ptr<Face> face) : face_(std::move(face)) {}
FontRasterizer::~FontRasterizer() = default;

std::unique_ptr<FontRasterizer> FontRasterizer::open(const std::filesystem::path& font,
                                                     std::string* error) {
  // On any failure below, returning drops the unique_ptr, and the Face destructor frees whatever
  // was already created.
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0) {
    *error = "FreeType does not start";
    return nullptr;
  }
  if (FT_New_Face(face->library, font.c_str(), 0, &face->face) != 0 ||
      FT_Set_Pixel_Sizes(face->face, kHzkSize, kHzkSize) != 0) {
    *error = "cannot open the font " + font.string();
    return nullptr;
  }
  // The ideographic em square runs from the descender to the ascender line; scaled to 12
  // pixels its baseline sits this many rows from the top.
  const FT_Face f = face->face;
  // This is the share of the em height above the baseline. For example, ascender 880 and descender
  // -120 give 0.88, then 10.56, rounded to row 11.
  double ascent = static_cast<double>(f->ascender) / (f->ascender - f->descender);
  face->baseline = static_cast<int>(std::lround(ascent * kHzkSize));
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<FontRasterizer>(new FontRasterizer(std::move(face)));
}

std::optional<DotGlyph> FontRasterizer::draw(char32_t c) const {
  FT_Face f = face_->face;
  // Index 0 is the font's missing-glyph box; such characters report no glyph instead of drawing
  // it.
  if (FT_Get_Char_Index(f, c) == 0) return std::nullopt;
  if (FT_Load_Char(f, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
    return std::nullopt;
  }
  const FT_Bitmap& bitmap = f->glyph->bitmap;
  DotGlyph glyph{};
  int left = f->glyph->bitmap_left;
  // bitmap_top is measured upward from the baseline, so with baseline 11 and bitmap_top 10 the
  // bitmap's first row lands on grid row 1.
  int top = face_->baseline - f->glyph->bitmap_top;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
      // Mono bitmaps pack eight pixels a byte, leftmost in the high bit; any other pixel mode is
      // read as one byte a pixel, on from 128 up.
      bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] & (0x80 >> (x % 8))) != 0
                                                        : row[x] >= 128;
      int gy = top + static_cast<int>(y), gx = left + static_cast<int>(x);
      // Pixels falling outside the 12 x 12 cell are dropped.
      if (on && gy >= 0 && gy < kHzkSize && gx >= 0 && gx < kHzkSize) glyph[gy][gx] = true;
    }
  }
  return glyph;
}

}  // namespace pavona::tools
