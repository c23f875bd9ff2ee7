#pragma once

#include <memory>
#include <string_view>

#include "platform/AttributedString.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace pavona::platform {

/// Measures text set on one line. The shared measurer is deterministic so that layouts that
/// size items by their text give the same numbers on every machine; tests may install their
/// own. (The renderer sets text with the real font and may differ slightly.)
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  /// Width and line height of `text` in `font`, on one line.
  virtual Size measure(std::string_view text, const Font& font) const;
  /// The runs measured one after the other; a run without a font uses `font`.
  Size measure(const AttributedString& text, const Font& font) const;

  static std::shared_ptr<const TextMeasurer> shared();
  /// Installs a measurer; null restores the default. Returns the previous one.
  static std::shared_ptr<const TextMeasurer> setShared(
      std::shared_ptr<const TextMeasurer> measurer);

  /// Advance of one character in the default measurer: half the point size for characters
  /// below U+1100 (Latin, digits, punctuation), the full size for others (CJK, emoji).
  static double advance(char32_t c, const Font& font);
};

}  // namespace pavona::platform
