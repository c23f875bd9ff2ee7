#pragma once

#include <map>
#include <string>

#include "platform/Painter.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pavona::platform {

/// The painter that puts ink on pixels, with cairo and pango: what the renderer paints views
/// with, and the page process pages. Each drawing leaves the context as it found it, and one
/// whose geometry, colour or size is not a finite, ordinary number within reach (a NaN, a
/// denormal, a box millions of points across) is skipped: no drawing can put the context into
/// an error state that would blank the drawings after it.
class CairoPainter final : public Painter {
 public:
  explicit CairoPainter(cairo_t* cr) : cr_(cr) {}
  ~CairoPainter() override;
  CairoPainter(const CairoPainter&) = delete;
  CairoPainter& operator=(const CairoPainter&) = delete;

  void fillRect(const Rect& rect, const Color& color, double cornerRadius) override;
  void strokeRect(const Rect& rect, const Color& color, double lineWidth,
                  double cornerRadius) override;
  void drawLine(Point from, Point to, const Color& color, double lineWidth) override;
  void fillEllipse(const Rect& rect, const Color& color) override;
  void drawImage(const Image& image, const Rect& rect, double alpha) override;
  void drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) override;
  void drawPixels(const Bitmap& pixels, const Rect& rect) override;

  /// Coordinates and sizes beyond this are no drawing's.
  static constexpr double kMaxCoordinate = 1e7;
  /// Whether `value` may be drawn with: finite, not denormal, within kMaxCoordinate.
  static bool usable(double value);
  /// Whether `rect` may be drawn: every part usable, its size not negative.
  static bool usable(const Rect& rect);
  /// Adds `rect` with corners of `radius` to the current path.
  static void addRoundedRect(cairo_t* cr, const Rect& rect, double radius);
  /// Sets `color` (its parts clamped to 0..1) as the source.
  static void setColor(cairo_t* cr, const Color& color);

 private:
  cairo_surface_t* load(const Image& image);

  cairo_t* cr_;
  std::map<std::string, cairo_surface_t*> surfaces_;
};

}  // namespace pavona::platform
