/*
 * Paints a view tree into an ARGB32 cairo image surface and hands the result out as a Bitmap, PNG
 * bytes, a PNG file or an Image. `paint` sizes the surface from the view's bounds times the scale,
 * fills the optional background, scales to points and calls `drawView`. `drawView` recurses over
 * subviews and calls `drawLayer` for layer sublayers. For each view it draws, in order: shadow,
 * clip, background, contents, the view's own drawing, edge-faded subviews, sublayers and border.
 * `render` asks `paint` to draw straight into the Bitmap's pixel vector and copies only when
 * cairo's row layout does not match.
 */
#include "platform/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <cairo.h>

#include "platform/CairoPainter.h"
#include "platform/Log.h"
#include "platform/Painter.h"
#include "platform/Screen.h"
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

// cairo's PNG stream callback. The closure is the `std::string` handed to
// `cairo_surface_write_to_png_stream`, and appending to it always reports success.
cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  CairoPainter::addRoundedRect(cr, r, radius);
}

void setColor(cairo_t* cr, const Color& c) { CairoPainter::setColor(cr, c); }

// The layer's frame origin becomes the local origin. With opacity below 1, the layer and its
// sublayers are painted into a group and composited once, so overlapping children fade together
// instead of showing through each other.
void drawLayer(cairo_t* cr, const Layer& layer) {
  if (layer.hidden || layer.opacity <= 0) return;
  cairo_save(cr);
  if (layer.opacity < 1) cairo_push_group(cr);
  Rect f = layer.frame;
  cairo_translate(cr, f.x(), f.y());
  Rect local{0, 0, f.width(), f.height()};
  // The clip is set before the background fill, so contents and sublayers are cut to the rounded
  // bounds too.
  if (layer.masksToBounds) {
    roundedRect(cr, local, layer.cornerRadius);
    cairo_clip(cr);
  }
  CairoPainter p(cr);
  p.fillRect(local, layer.backgroundColor, layer.cornerRadius);
  if (layer.contents) p.drawImage(*layer.contents, local, 1);
  for (auto& sub : layer.sublayers()) drawLayer(cr, *sub);
  // The border is stroked after the sublayers so it stays on top of them.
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
  // With DEST_OUT the source's alpha erases the group's pixels. Alpha 1 clears a pixel fully and
  // alpha 0 leaves it as it was.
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
  // Example: bounds at y 0, inset.top 10 and band.top 20 give edge 10. Rows 0 to 10 are cleared
  // entirely. Rows 10 to 30 ramp from cleared at y 10 to untouched at y 30. An edge with a band of
  // 0 is skipped, inset included.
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
  // A hidden or fully transparent view skips its whole subtree, subviews and sublayers included.
  if (view.isHidden() || view.alpha() <= 0) return;
  const Layer& layer = view.layer();
  cairo_save(cr);
  bool group = view.alpha() < 1 || layer.opacity < 1;
  if (group) cairo_push_group(cr);
  Rect b = view.bounds();
  // The root is drawn at the surface origin, with its frame ignored. A subview is moved by its
  // frame, then by minus its bounds origin, so a shifted bounds origin scrolls the content.
  if (!isRoot) cairo_translate(cr, view.frame().x(), view.frame().y());
  cairo_translate(cr, -b.x(), -b.y());  // own content is drawn in bounds coordinates
  CairoPainter painter(cr);
  // The shadow is a flat, unblurred fill at half the combined alpha. It is painted before the clip
  // so it can fall outside the view's bounds.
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
    // The `under` view is painted before the fade group opens, so it is not faded. The loop below
    // skips it so it is not drawn twice.
    if (fade.under) drawView(cr, *fade.under, false);
    // Subviews go into their own group so that `fadeEdges` erases only subview pixels, not the
    // view's background or its own drawing.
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
  // Sublayers and the border come after the fade group, so edge fading never touches them.
  for (const auto& sub : layer.sublayers()) drawLayer(cr, *sub);
  painter.strokeRect(b, layer.borderColor, layer.borderWidth, layer.cornerRadius);
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, view.alpha() * layer.opacity);
  }
  cairo_restore(cr);
}

// Paints into a surface of its own, or into `into` (sized here) when given: no second copy.
SurfacePtr paint(const View& view, double scale, std::optional<Color> background,
                 Bitmap* into = nullptr) {
  // A scale of 0 or less means the main screen's scale.
  if (scale <= 0) scale = Screen::main().scale();
  // Rounding up covers fractional point sizes. For example, a width of 100.3 at scale 2 is 200.6,
  // which gives 201 pixels.
  int w = static_cast<int>(std::ceil(view.bounds().width() * scale));
  int h = static_cast<int>(std::ceil(view.bounds().height() * scale));
  // A zero-sized view yields no surface, and every public caller turns that into failure.
  if (w <= 0 || h <= 0) return nullptr;
  SurfacePtr surface;
  // cairo draws into the Bitmap only when its stride equals w*4, the tightly packed rows the
  // Bitmap holds. The pixels are zeroed first, so unpainted areas are transparent. Otherwise cairo
  // gets its own surface and `render` copies from it.
  if (into && cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) == w * 4) {
    into->width = w;
    into->height = h;
    into->pixels.assign(static_cast<std::size_t>(w) * h, 0);
    surface.reset(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(into->pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4));
  } else {
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  }
  // A surface that failed to be created comes back in an error state. Returning here still
  // destroys it through `SurfaceDeleter`.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  ContextPtr cr(cairo_create(surface.get()));
  // The background is painted before `cairo_scale`, and since `cairo_paint` covers the whole
  // surface, the scale would not change the result anyway.
  if (background) {
    setColor(cr.get(), *background);
    cairo_paint(cr.get());
  }
  cairo_scale(cr.get(), scale, scale);
  drawView(cr.get(), view, true);
  // The surface is flushed so pending drawing reaches the pixel data before it is read or encoded.
  cairo_surface_flush(surface.get());
  return surface;
}

}  // namespace

Bitmap Renderer::render(const View& view, double scale, std::optional<Color> background) {
  Bitmap out;
  SurfacePtr s = paint(view, scale, background, &out);
  if (!s) return {};
  // Matching data pointers mean `paint` drew straight into `out`, which is then already complete.
  if (cairo_image_surface_get_data(s.get()) == reinterpret_cast<unsigned char*>(out.pixels.data()))
    return out;
  out.width = cairo_image_surface_get_width(s.get());
  out.height = cairo_image_surface_get_height(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  // Copy path: cairo's rows may be padded out to `stride` bytes, so only `width` pixels are copied
  // from each row.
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
  // `writeChunk` appends each encoded piece to `bytes`.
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
  // The scale is resolved here, not left to `pngData`, because it is also passed to
  // `Image::fromPngData`. The image is then tagged with the scale its pixels were painted at.
  if (scale <= 0) scale = Screen::main().scale();
  auto bytes = pngData(view, scale);
  if (!bytes) return nullptr;
  return Image::fromPngData("snapshot", std::move(*bytes), scale);
}

}  // namespace pavona::platform
