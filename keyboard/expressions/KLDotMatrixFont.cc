/*
 * Maps text to a 12 x 12 bitmap. gbBytes encodes the text with ICU's GB 18030 converter, and glyph
 * turns the first two bytes into an offset in a table the caller supplies. dot reads one bit of
 * the 24-byte glyph, and drawingText paints the grid with two strings. Nothing is kept between
 * calls.
 */
#include "keyboard/expressions/KLDotMatrixFont.h"

#include <memory>

#include <unicode/ucnv.h>

#include "platform/Utf.h"

namespace pavona {

std::optional<std::array<std::uint8_t, 2>> KLDotMatrixFont::gbBytes(std::string_view text) {
  if (text.empty() || !platform::Utf::isValidUtf8(text)) return std::nullopt;
  std::u16string units = platform::Utf::toUtf16(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("gb18030", &status),
                                                               &ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // Stop rather than substitute: a character GB 18030 cannot write gives no bytes.
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  // GB 18030 writes at most four bytes per UTF-16 unit (a surrogate pair takes two units for one
  // four-byte character), so this buffer holds any complete encoding.
  std::string out(units.size() * 4 + 4, '\0');
  int32_t length = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const UChar*>(units.data()),
                                   static_cast<int32_t>(units.size()), &status);
  // With the stop callback, a character anywhere in the text that cannot be encoded fails the
  // whole call, not only the first character.
  if (U_FAILURE(status) || length < 2) return std::nullopt;
  return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(out[0]),
                                     static_cast<std::uint8_t>(out[1])};
}

std::optional<KLDotMatrixFont::Glyph> KLDotMatrixFont::glyph(std::string_view text,
                                                             std::string_view table) {
  auto bytes = gbBytes(text);
  if (!bytes) return std::nullopt;
  auto [b1, b2] = *bytes;
  if (b1 < 0xA1 || b1 > 0xFE || b2 < 0xA1 || b2 > 0xFE) return std::nullopt;
  // Zone and position in eight bits, the offset and its bounds in signed arithmetic: the
  // check must hold for any table length, including one shorter than a glyph.
  std::uint8_t zone = static_cast<std::uint8_t>(b1 - 0xA0);
  std::uint8_t position = static_cast<std::uint8_t>(b2 - 0xA0);
  // Zones and positions count from 1, so bytes B0 A1 give zone 16, position 1 and offset ((16 - 1)
  // * 94 + 0) * 24 = 33840.
  std::int64_t offset =
      ((static_cast<std::int64_t>(zone) - 1) * 94 + (static_cast<std::int64_t>(position) - 1)) *
      kGlyphBytes;
  std::int64_t length = static_cast<std::int64_t>(table.size());
  // A table shorter than 24 bytes makes length - kGlyphBytes negative, so every offset is rejected
  // here instead of wrapping as an unsigned bound would.
  if (offset < 0 || offset > length - kGlyphBytes) return std::nullopt;
  Glyph glyph{};
  for (int i = 0; i < kGlyphBytes; ++i) {
    glyph[i] = static_cast<std::uint8_t>(table[static_cast<size_t>(offset) + i]);
  }
  return glyph;
}

bool KLDotMatrixFont::dot(const Glyph& glyph, int row, int column) {
  if (row < 0 || row >= kSize || column < 0 || column >= kSize) return false;
  // Row r occupies bytes 2r and 2r + 1; row 3, column 10 reads byte 7 with mask 0x80 >> 2 = 0x20.
  std::uint8_t byte = glyph[2 * row + (column < 8 ? 0 : 1)];
  return (byte & (0x80 >> (column % 8))) != 0;
}

std::string KLDotMatrixFont::drawingText(const std::optional<Glyph>& glyph,
                                         std::string_view foreground, std::string_view background) {
  std::string text;
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      // With no glyph every cell takes background, so the text always has twelve lines.
      text += glyph && dot(*glyph, row, column) ? foreground : background;
    }
    text += '\n';
  }
  return text;
}

}  // namespace pavona
