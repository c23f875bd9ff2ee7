#include "platform/CairoPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/Log.h"
#include "platform/TextLayout.h"

namespace pavona::platform {
namespace {

// Text wider than its rectangle by less than this is drawn whole: frames are whole points.
constexpr double kFitSlack = 0.25;
// A box thinner than this shows nothing; scaling to it would leave no inverse.
constexpr double kMinExtent = 1e-3;
// Fonts larger than this are no drawing's.
constexpr double kMaxPointSize = 10000;

PangoEllipsizeMode ellipsisOf(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead:
      return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
      return PANGO_ELLIPSIZE_END;
    default:
      return PANGO_ELLIPSIZE_NONE;
  }
}

struct PngReader {
  const std::string* bytes;
  size_t at = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes->data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// Keeps the context's state for the length of one drawing.
class Saved {
 public:
  explicit Saved(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~Saved() { cairo_restore(cr_); }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;

 private:
  cairo_t* cr_;
};

bool usableColor(const Color& c) {
  return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) &&
         std::isfinite(c.alpha);
}

// A box with room in it: usable and at least kMinExtent across each way.
bool solid(const Rect& r) {
  return CairoPainter::usable(r) && r.width() >= kMinExtent && r.height() >= kMinExtent;
}

bool usableFont(const Font& font) {
  return CairoPainter::usable(font.pointSize) && font.pointSize >= 0 &&
         font.pointSize <= kMaxPointSize;
}

}  // namespace

bool CairoPainter::usable(double value) {
  return std::isfinite(value) && std::fpclassify(value) != FP_SUBNORMAL &&
         std::abs(value) <= kMaxCoordinate;
}

bool CairoPainter::usable(const Rect& r) {
  return usable(r.x()) && usable(r.y()) && usable(r.width()) && usable(r.height()) &&
         r.width() >= 0 && r.height() >= 0 && usable(r.maxX()) && usable(r.maxY());
}

void CairoPainter::addRoundedRect(cairo_t* cr, const Rect& r, double radius) {
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  if (!(radius >= kMinExtent)) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CairoPainter::setColor(cairo_t* cr, const Color& c) {
  auto share = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
  cairo_set_source_rgba(cr, share(c.red), share(c.green), share(c.blue), share(c.alpha));
}

CairoPainter::~CairoPainter() {
  for (auto& [k, s] : surfaces_) cairo_surface_destroy(s);
}

void CairoPainter::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  if (color.isClear() || rect.isEmpty() || !usable(rect) || !usable(cornerRadius) ||
      !usableColor(color))
    return;
  Saved saved(cr_);
  setColor(cr_, color);
  addRoundedRect(cr_, rect, cornerRadius);
  cairo_fill(cr_);
}

void CairoPainter::strokeRect(const Rect& rect, const Color& color, double lineWidth,
                              double cornerRadius) {
  if (color.isClear() || !usable(lineWidth) || lineWidth < kMinExtent || !usable(rect) ||
      !usable(cornerRadius) || !usableColor(color))
    return;
  Saved saved(cr_);
  setColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  addRoundedRect(cr_, rect.insetBy(lineWidth / 2, lineWidth / 2),
                 std::max(0.0, cornerRadius - lineWidth / 2));
  cairo_stroke(cr_);
}

void CairoPainter::drawLine(Point from, Point to, const Color& color, double lineWidth) {
  if (!usable(from.x) || !usable(from.y) || !usable(to.x) || !usable(to.y) || !usable(lineWidth) ||
      lineWidth < kMinExtent || !usableColor(color))
    return;
  Saved saved(cr_);
  setColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  cairo_stroke(cr_);
}

void CairoPainter::fillEllipse(const Rect& rect, const Color& color) {
  if (!solid(rect) || !usableColor(color)) return;
  Saved saved(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, rect.midX(), rect.midY());
  cairo_scale(cr_, rect.width() / 2, rect.height() / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  setColor(cr_, color);
  cairo_fill(cr_);
}

namespace {

// The one-pixel source line between two caps that meet or overlap at `a` and `b`.
double meetingLine(double a, double b, double limit, double* end) {
  const double start = std::clamp(std::floor((a + b) / 2), 0.0, std::max(0.0, limit - 1));
  *end = start + 1;
  return start;
}

}  // namespace

void CairoPainter::drawImage(const Image& image, const Rect& rect, double alpha) {
  if (!solid(rect) || !std::isfinite(alpha)) return;
  cairo_surface_t* surface = load(image);
  if (!surface) return;
  Saved saved(cr_);
  double px = cairo_image_surface_get_width(surface), py = cairo_image_surface_get_height(surface);
  double s = image.scale();
  EdgeInsets cap = image.resizable() ? image.capInsets() : EdgeInsets{};
  // Source and destination edges of the nine slices (a plain image is one slice).
  double sx[4] = {0, cap.left * s, px - cap.right * s, px};
  double sy[4] = {0, cap.top * s, py - cap.bottom * s, py};
  double dx[4] = {rect.x(), rect.x() + cap.left, rect.maxX() - cap.right, rect.maxX()};
  double dy[4] = {rect.y(), rect.y() + cap.top, rect.maxY() - cap.bottom, rect.maxY()};
  // Inner edges fall on whole device pixels: two slices meeting inside a pixel would each
  // cover it only in part, and the background would show through as a hairline.
  for (int k = 1; k <= 2; ++k) {
    double x = dx[k], y = dy[k];
    cairo_user_to_device(cr_, &x, &y);
    x = std::round(x);
    y = std::round(y);
    cairo_device_to_user(cr_, &x, &y);
    dx[k] = std::clamp(x, dx[0], dx[3]);
    dy[k] = std::clamp(y, dy[0], dy[3]);
  }
  dx[2] = std::max(dx[2], dx[1]);
  dy[2] = std::max(dy[2], dy[1]);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      // Caps that meet or overlap leave no middle to stretch: the pixel line where they meet
      // is stretched instead, so a taller or wider picture has no hole in it.
      double s0x = sx[i], s1x = sx[i + 1], s0y = sy[j], s1y = sy[j + 1];
      if (i == 1 && s1x <= s0x) s0x = meetingLine(sx[1], sx[2], px, &s1x);
      if (j == 1 && s1y <= s0y) s0y = meetingLine(sy[1], sy[2], py, &s1y);
      double sw = s1x - s0x, sh = s1y - s0y;
      double dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
      if (sw <= 0 || sh <= 0 || dw < kMinExtent || dh < kMinExtent) continue;
      // Each slice samples only its own pixels, so stretching does not bleed the edges
      // into the middle.
      cairo_surface_t* slice = cairo_surface_create_for_rectangle(surface, s0x, s0y, sw, sh);
      cairo_save(cr_);
      cairo_rectangle(cr_, dx[i], dy[j], dw, dh);
      cairo_clip(cr_);
      cairo_translate(cr_, dx[i], dy[j]);
      cairo_scale(cr_, dw / sw, dh / sh);
      cairo_set_source_surface(cr_, slice, 0, 0);
      cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
      cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0));
      cairo_surface_destroy(slice);
      cairo_restore(cr_);
    }
  }
}

void CairoPainter::drawText(const AttributedString& text, const Rect& rect,
                            const TextStyle& style) {
  if (text.empty() || !solid(rect) || !usableFont(style.font) || !usableColor(style.color)) return;
  for (const TextRun& run : text.runs()) {
    if ((run.font && !usableFont(*run.font)) || (run.color && !usableColor(*run.color))) return;
  }
  Saved saved(cr_);
  PangoContext* context = pango_cairo_create_context(cr_);
  TextLayout::prepare(context);
  TextLayout set(context, text, style.font, style.color);
  g_object_unref(context);
  PangoLayout* layout = set.get();
  const TextAlignment alignment = text.paragraphStyle().alignment.value_or(style.alignment);
  const bool singleLine = style.numberOfLines == 1;
  const PangoEllipsizeMode ellipsis = ellipsisOf(style.lineBreak);
  if (singleLine) {
    // One line as the measurer sets it; text wider than the rectangle is shortened where the
    // mode truncates and cut at the rectangle's edges otherwise.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (ellipsis != PANGO_ELLIPSIZE_NONE && set.size().width > rect.width() + kFitSlack) {
      pango_layout_set_width(layout, static_cast<int>(rect.width() * PANGO_SCALE));
      pango_layout_set_ellipsize(layout, ellipsis);
    }
  } else {
    pango_layout_set_width(layout, static_cast<int>(rect.width() * PANGO_SCALE));
    pango_layout_set_wrap(layout, style.lineBreak == LineBreakMode::CharWrap
                                      ? PANGO_WRAP_CHAR
                                      : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, ellipsis);
    pango_layout_set_height(layout, style.numberOfLines > 0
                                        ? -style.numberOfLines
                                        : static_cast<int>(rect.height() * PANGO_SCALE));
  }
  pango_layout_set_alignment(layout, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                     : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
  const Size size = set.size();
  double x = rect.x();
  if (pango_layout_get_width(layout) < 0) {
    // An unwrapped line is aligned by hand.
    if (alignment == TextAlignment::Center) x = rect.midX() - size.width / 2;
    if (alignment == TextAlignment::Right) x = rect.maxX() - size.width;
  }
  // Nothing a label sets is drawn outside its rectangle.
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_move_to(cr_, x, style.alignTop ? rect.y() : rect.midY() - size.height / 2);
  pango_cairo_show_layout(cr_, layout);
}

void CairoPainter::drawPixels(const Bitmap& pixels, const Rect& rect) {
  if (pixels.width <= 0 || pixels.height <= 0 || !solid(rect) ||
      pixels.pixels.size() != static_cast<std::size_t>(pixels.width) * pixels.height)
    return;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixels.width);
  if (stride != pixels.width * 4) return;
  // Only read: cairo takes the pixels as a source and never writes them.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.pixels.data()));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      data, CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, stride);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    Saved saved(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
    cairo_translate(cr_, rect.x(), rect.y());
    cairo_scale(cr_, rect.width() / pixels.width, rect.height() / pixels.height);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint(cr_);
  }
  cairo_surface_destroy(surface);
}

cairo_surface_t* CairoPainter::load(const Image& image) {
  std::string key = image.file() ? image.file()->string()
                                 : "mem:" + std::to_string(reinterpret_cast<uintptr_t>(&image));
  auto it = surfaces_.find(key);
  if (it != surfaces_.end()) return it->second;
  cairo_surface_t* s = nullptr;
  if (image.file()) {
    s = cairo_image_surface_create_from_png(image.file()->c_str());
  } else if (!image.pngData().empty()) {
    PngReader reader{&image.pngData()};
    s = cairo_image_surface_create_from_png_stream(readChunk, &reader);
  }
  if (s && cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    Log::warning("render", "cannot read image " + image.name());
    cairo_surface_destroy(s);
    s = nullptr;
  }
  if (s) surfaces_[key] = s;
  return s;
}

}  // namespace pavona::platform
