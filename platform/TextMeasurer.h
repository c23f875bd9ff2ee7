#pragma once

#include <memory>
#include <string_view>

#include "platform/AttributedString.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace pavona::platform {

/// Measures text set on one line. The shared measurer sets the text exactly as the renderer
/// draws it (same font and fallback, same shaping, metrics independent of the scale), so a
/// frame sized by it holds the text drawn; it gives the same numbers wherever the kit's fonts
/// are installed. Tests may install their own. Any thread.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  /// Width and line height of `text` in `font`, on one line; zero for empty text.
  virtual Size measure(std::string_view text, const Font& font) const;
  /// The runs set together on one line; a run without a font uses `font`.
  virtual Size measure(const AttributedString& text, const Font& font) const;

  static std::shared_ptr<const TextMeasurer> shared();
  /// Installs a measurer; null restores the default. Returns the previous one.
  static std::shared_ptr<const TextMeasurer> setShared(
      std::shared_ptr<const TextMeasurer> measurer);
};

}  // namespace pavona::platform
