#include "platform/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/Log.h"
#include "platform/Painter.h"
#include "platform/Screen.h"
#include "platform/TextLayout.h"
#include "platform/View.h"

namespace pavona::platform {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Text wider than its rectangle by less than this is drawn whole: frames are whole points.
constexpr double kFitSlack = 0.25;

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

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  if (radius <= 0) {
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

void setColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

class CairoPainter : public Painter {
 public:
  explicit CairoPainter(cairo_t* cr) : cr_(cr) {}

  void fillRect(const Rect& rect, const Color& color, double cornerRadius) override {
    if (color.isClear() || rect.isEmpty()) return;
    setColor(cr_, color);
    roundedRect(cr_, rect, cornerRadius);
    cairo_fill(cr_);
  }

  void strokeRect(const Rect& rect, const Color& color, double lineWidth,
                  double cornerRadius) override {
    if (color.isClear() || lineWidth <= 0) return;
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    roundedRect(cr_, rect.insetBy(lineWidth / 2, lineWidth / 2),
                std::max(0.0, cornerRadius - lineWidth / 2));
    cairo_stroke(cr_);
  }

  void drawLine(Point from, Point to, const Color& color, double lineWidth) override {
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    cairo_stroke(cr_);
  }

  void fillEllipse(const Rect& rect, const Color& color) override {
    if (rect.isEmpty()) return;
    cairo_save(cr_);
    cairo_translate(cr_, rect.midX(), rect.midY());
    cairo_scale(cr_, rect.width() / 2, rect.height() / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    setColor(cr_, color);
    cairo_fill(cr_);
  }

  // The one-pixel source line between two caps that meet or overlap at `a` and `b`.
  static double meetingLine(double a, double b, double limit, double* end) {
    const double start = std::clamp(std::floor((a + b) / 2), 0.0, std::max(0.0, limit - 1));
    *end = start + 1;
    return start;
  }

  void drawImage(const Image& image, const Rect& rect, double alpha) override {
    cairo_surface_t* surface = load(image);
    if (!surface || rect.isEmpty()) return;
    double px = cairo_image_surface_get_width(surface),
           py = cairo_image_surface_get_height(surface);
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
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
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
        cairo_paint_with_alpha(cr_, alpha);
        cairo_surface_destroy(slice);
        cairo_restore(cr_);
      }
    }
  }

  void drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) override {
    if (text.empty() || rect.width() <= 0) return;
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
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr_);
    cairo_move_to(cr_, x, style.alignTop ? rect.y() : rect.midY() - size.height / 2);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
  }

  ~CairoPainter() override {
    for (auto& [k, s] : surfaces_) cairo_surface_destroy(s);
  }

 private:
  cairo_surface_t* load(const Image& image) {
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

  cairo_t* cr_;
  std::map<std::string, cairo_surface_t*> surfaces_;
};

void drawLayer(cairo_t* cr, const Layer& layer) {
  if (layer.hidden || layer.opacity <= 0) return;
  cairo_save(cr);
  if (layer.opacity < 1) cairo_push_group(cr);
  Rect f = layer.frame;
  cairo_translate(cr, f.x(), f.y());
  Rect local{0, 0, f.width(), f.height()};
  if (layer.masksToBounds) {
    roundedRect(cr, local, layer.cornerRadius);
    cairo_clip(cr);
  }
  CairoPainter p(cr);
  p.fillRect(local, layer.backgroundColor, layer.cornerRadius);
  if (layer.contents) p.drawImage(*layer.contents, local, 1);
  for (auto& sub : layer.sublayers()) drawLayer(cr, *sub);
  p.strokeRect(local, layer.borderColor, layer.borderWidth, layer.cornerRadius);
  if (layer.opacity < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, layer.opacity);
  }
  cairo_restore(cr);
}

// Clears, in the group being painted, what lies beyond each fading edge of `b` and fades the
// band before it from opaque to clear.
void fadeEdges(cairo_t* cr, const Rect& b, const EdgeFade& fade) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
  // Clears `beyond` and the band from `from` (nothing cleared) to `to` (all cleared).
  auto clear = [cr](const Rect& band, Point from, Point to, const Rect& beyond) {
    cairo_pattern_t* ramp = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    cairo_pattern_add_color_stop_rgba(ramp, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(ramp, 1, 0, 0, 0, 1);
    cairo_set_source(cr, ramp);
    cairo_rectangle(cr, band.x(), band.y(), band.width(), band.height());
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_rectangle(cr, beyond.x(), beyond.y(), beyond.width(), beyond.height());
    cairo_fill(cr);
  };
  const EdgeInsets& l = fade.band;
  const EdgeInsets& in = fade.inset;
  if (l.top > 0) {
    const double edge = b.y() + in.top;
    clear({b.x(), edge, b.width(), l.top}, {0, edge + l.top}, {0, edge},
          {b.x(), b.y(), b.width(), in.top});
  }
  if (l.bottom > 0) {
    const double edge = b.maxY() - in.bottom;
    clear({b.x(), edge - l.bottom, b.width(), l.bottom}, {0, edge - l.bottom}, {0, edge},
          {b.x(), edge, b.width(), in.bottom});
  }
  if (l.left > 0) {
    const double edge = b.x() + in.left;
    clear({edge, b.y(), l.left, b.height()}, {edge + l.left, 0}, {edge, 0},
          {b.x(), b.y(), in.left, b.height()});
  }
  if (l.right > 0) {
    const double edge = b.maxX() - in.right;
    clear({edge - l.right, b.y(), l.right, b.height()}, {edge - l.right, 0}, {edge, 0},
          {edge, b.y(), in.right, b.height()});
  }
  cairo_restore(cr);
}

// Paints `view` with the context in its superview's coordinates.
void drawView(cairo_t* cr, const View& view, bool isRoot) {
  if (view.isHidden() || view.alpha() <= 0) return;
  const Layer& layer = view.layer();
  cairo_save(cr);
  bool group = view.alpha() < 1 || layer.opacity < 1;
  if (group) cairo_push_group(cr);
  Rect b = view.bounds();
  if (!isRoot) cairo_translate(cr, view.frame().x(), view.frame().y());
  cairo_translate(cr, -b.x(), -b.y());  // own content is drawn in bounds coordinates
  CairoPainter painter(cr);
  if (layer.shadowOpacity > 0 && !layer.shadowColor.isClear()) {
    Rect shadow = b.offsetBy(layer.shadowOffset.width, layer.shadowOffset.height);
    painter.fillRect(
        shadow, layer.shadowColor.withAlpha(layer.shadowColor.alpha * layer.shadowOpacity * 0.5),
        layer.cornerRadius);
  }
  if (layer.masksToBounds) {
    roundedRect(cr, b, layer.cornerRadius);
    cairo_clip(cr);
  }
  painter.fillRect(b, layer.backgroundColor, layer.cornerRadius);
  if (layer.contents) painter.drawImage(*layer.contents, b, 1);
  view.draw(painter);
  const EdgeFade fade = view.edgeFade();
  if (fade.any()) {
    if (fade.under) drawView(cr, *fade.under, false);
    cairo_push_group(cr);
  }
  for (const auto& sub : view.subviews()) {
    if (!fade.any() || sub.get() != fade.under) drawView(cr, *sub, false);
  }
  if (fade.any()) {
    fadeEdges(cr, b, fade);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
  }
  for (const auto& sub : layer.sublayers()) drawLayer(cr, *sub);
  painter.strokeRect(b, layer.borderColor, layer.borderWidth, layer.cornerRadius);
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, view.alpha() * layer.opacity);
  }
  cairo_restore(cr);
}

SurfacePtr paint(const View& view, double scale, std::optional<Color> background) {
  if (scale <= 0) scale = Screen::main().scale();
  int w = static_cast<int>(std::ceil(view.bounds().width() * scale));
  int h = static_cast<int>(std::ceil(view.bounds().height() * scale));
  if (w <= 0 || h <= 0) return nullptr;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  ContextPtr cr(cairo_create(surface.get()));
  if (background) {
    setColor(cr.get(), *background);
    cairo_paint(cr.get());
  }
  cairo_scale(cr.get(), scale, scale);
  drawView(cr.get(), view, true);
  cairo_surface_flush(surface.get());
  return surface;
}

}  // namespace

Bitmap Renderer::render(const View& view, double scale, std::optional<Color> background) {
  Bitmap out;
  SurfacePtr s = paint(view, scale, background);
  if (!s) return out;
  out.width = cairo_image_surface_get_width(s.get());
  out.height = cairo_image_surface_get_height(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    std::copy_n(row, out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

std::optional<std::string> Renderer::pngData(const View& view, double scale,
                                             std::optional<Color> background) {
  SurfacePtr s = paint(view, scale, background);
  if (!s) return std::nullopt;
  std::string bytes;
  if (cairo_surface_write_to_png_stream(s.get(), writeChunk, &bytes) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  return bytes;
}

bool Renderer::writePng(const View& view, const std::filesystem::path& path, double scale,
                        std::optional<Color> background) {
  SurfacePtr s = paint(view, scale, background);
  if (!s) {
    Log::error("render", "nothing to paint for " + path.string());
    return false;
  }
  if (cairo_surface_write_to_png(s.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    Log::error("render", "cannot write " + path.string());
    return false;
  }
  return true;
}

ImagePtr Renderer::snapshot(const View& view, double scale) {
  if (scale <= 0) scale = Screen::main().scale();
  auto bytes = pngData(view, scale);
  if (!bytes) return nullptr;
  return Image::fromPngData("snapshot", std::move(*bytes), scale);
}

}  // namespace pavona::platform
