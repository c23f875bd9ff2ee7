#pragma once
// Internal to the kit: pango headers stay out of every other layer.

#include <pango/pangocairo.h>

#include "platform/AttributedString.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace pavona::platform {

/// Text set with pango in the kit's one font family, built the same way for measuring and for
/// painting so that the width measured is the width drawn: same font and fallback, same
/// shaping, unhinted metrics and unrounded glyph positions (widths do not depend on the scale
/// a picture is painted at). Runs with invalid UTF-8 are repaired, never handed to pango raw.
class TextLayout {
 public:
  /// `text` in `font` and `color` (runs may override both) on one unwrapped line, on
  /// `context`, which is made ready by `prepare` first.
  TextLayout(PangoContext* context, const AttributedString& text, const Font& font,
             const Color& color = Color::black());
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  PangoLayout* get() const { return layout_; }
  /// Logical width and height, in points.
  Size size() const;

  /// Unhinted metrics and unrounded positions on `context`.
  static void prepare(PangoContext* context);
  /// The description of `font` in the kit's family; the caller frees it.
  static PangoFontDescription* describe(const Font& font);
  /// One-line size of `text` on the kit's measuring context (any thread).
  static Size measure(const AttributedString& text, const Font& font);

  /// Heights of a line of `font`, in points: above and below the baseline, and of an "x".
  struct Metrics {
    double ascent = 0;
    double descent = 0;
    double xHeight = 0;
  };
  static Metrics metrics(const Font& font);

 private:
  PangoLayout* layout_;
};

}  // namespace pavona::platform
