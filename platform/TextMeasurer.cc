#include "platform/TextMeasurer.h"

#include <mutex>

#include "platform/Shared.h"

namespace pavona::platform {
namespace {

Shared<const TextMeasurer>& instance() {
  static Shared<const TextMeasurer> measurer([] { return std::make_shared<TextMeasurer>(); });
  return measurer;
}

// Decodes one code point; a malformed byte counts as one character.
char32_t next(std::string_view s, size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return cp;
}

}  // namespace

double TextMeasurer::advance(char32_t c, const Font& font) {
  if (c == 0xFE0F || c == 0x200D || (c >= 0x0300 && c < 0x0370)) return 0;  // joiners, marks
  return c < 0x1100 ? font.pointSize * 0.5 : font.pointSize;
}

Size TextMeasurer::measure(std::string_view text, const Font& font) const {
  double w = 0;
  for (size_t i = 0; i < text.size();) w += advance(next(text, i), font);
  return {w, text.empty() ? 0 : font.pointSize * 1.2};
}

Size TextMeasurer::measure(const AttributedString& text, const Font& font) const {
  Size total;
  for (const auto& run : text.runs()) {
    Size s = measure(run.text, run.font.value_or(font));
    total.width += s.width;
    total.height = std::max(total.height, s.height);
  }
  return total;
}

std::shared_ptr<const TextMeasurer> TextMeasurer::shared() { return instance().shared(); }

std::shared_ptr<const TextMeasurer> TextMeasurer::setShared(
    std::shared_ptr<const TextMeasurer> measurer) {
  return instance().replace(std::move(measurer));
}

}  // namespace pavona::platform
