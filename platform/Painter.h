#pragma once

#include "platform/AttributedString.h"
#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace pavona::platform {

/// How drawText sets its text inside the rectangle.
struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreak = LineBreakMode::TruncateTail;
  int numberOfLines = 1;  // 0: as many as fit
  /// Text starts at the top edge (a text view) instead of being centred in the rectangle.
  bool alignTop = false;
};

/// What a view may draw with when it is painted (a PNG back end implements it). Coordinates
/// are the view's own (bounds) coordinates.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) = 0;
  virtual void strokeRect(const Rect& rect, const Color& color, double lineWidth,
                          double cornerRadius = 0) = 0;
  virtual void drawLine(Point from, Point to, const Color& color, double lineWidth) = 0;
  virtual void fillEllipse(const Rect& rect, const Color& color) = 0;
  /// Stretches a resizable image between its cap insets; scales a plain one.
  virtual void drawImage(const Image& image, const Rect& rect, double alpha = 1) = 0;
  /// Sets the text centred vertically in `rect`.
  virtual void drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) = 0;
  /// Stretches `pixels` over `rect` (a page painted elsewhere); painters that only read what
  /// is drawn skip it.
  virtual void drawPixels(const Bitmap& /*pixels*/, const Rect& /*rect*/) {}
};

}  // namespace pavona::platform
