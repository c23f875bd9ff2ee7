/*
 * Answers page-process requests: the request bytes are decoded, one HtmlDocument is kept in Held
 * across requests and laid out again only when the width or viewport changes, and a band of the
 * page is painted into a Cairo ARGB32 surface that wraps the band's own Bitmap. BandPainter passes
 * every drawing call to CairoPainter and records each drawn text, with its rect, as a word of the
 * WebPage. The reply is the encoded WebPage or an encoded failure text. A band too large for the
 * reply is painted again as the one screen alone.
 */
#include "platform/WebPageRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <cairo.h>

#include "platform/CairoPainter.h"
#include "platform/HtmlDocument.h"
#include "platform/WebPage.h"

namespace pavona::platform {
namespace {

// Paints with the real painter and keeps the words drawn, for the page's readers.
class BandPainter final : public Painter {
 public:
  BandPainter(cairo_t* cr, WebPage& page) : ink_(cr), page_(&page) {}
  void fillRect(const Rect& rect, const Color& color, double cornerRadius) override {
    ink_.fillRect(rect, color, cornerRadius);
  }
  void strokeRect(const Rect& rect, const Color& color, double lineWidth,
                  double cornerRadius) override {
    ink_.strokeRect(rect, color, lineWidth, cornerRadius);
  }
  void drawLine(Point from, Point to, const Color& color, double lineWidth) override {
    ink_.drawLine(from, to, color, lineWidth);
  }
  void fillEllipse(const Rect& rect, const Color& color) override { ink_.fillEllipse(rect, color); }
  void drawImage(const Image& image, const Rect& rect, double alpha) override {
    ink_.drawImage(image, rect, alpha);
  }
  void drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) override {
    ink_.drawText(text, rect, style);
    // The rect is the document's, in page points rather than band pixels, since the scale and
    // offset live only in the cairo transform.
    page_->addWord(rect, text.string());
  }

 private:
  CairoPainter ink_;
  WebPage* page_;
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The band from `top`, `height` points down, painted into `page` at the request's scale.
bool paintBand(const HtmlDocument& document, const WebPage::Request& request, double top,
               double height, WebPage& page) {
  const int across = request.pixelWidth();
  // A band 600 points tall at scale 2 is 1200 rows; the max keeps an empty band one row tall.
  const int down = std::max(1, static_cast<int>(std::ceil(height * request.scale)));
  // Painted straight into the band's own pixels: no second copy of them.
  Bitmap pixels = WebPage::spareBand();
  pixels.width = across;
  pixels.height = down;
  pixels.pixels.assign(static_cast<std::size_t>(across) * down, 0);  // clear: painted over
  page.setBand(top, Bitmap{across, down, {}});
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.pixels.data()),
                                          CAIRO_FORMAT_ARGB32, across, down, across * 4));
  // The bitmap's rows are packed at four bytes a pixel, so a surface cairo failed to make, or one
  // whose stride would pad the rows, is refused.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, across) != across * 4)
    return false;
  {
    // The context ends with this block, before the surface is flushed and released.
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), request.scale, request.scale);
    // Moves the band's top to row zero: at scale 2 with top 300, page point y 300 lands on pixel
    // row 0.
    cairo_translate(cr.get(), 0, -top);
    BandPainter painter(cr.get(), page);
    document.draw(painter, {0, top, request.width, height});
  }
  cairo_surface_flush(surface.get());
  // The surface draws into pixels' buffer, so it is released before those pixels are moved into
  // the page.
  surface.reset();
  page.setBand(top, std::move(pixels));
  return true;
}

}  // namespace

struct WebPageRenderer::Held {
  std::unique_ptr<HtmlDocument> document;
  // At -1 until the first layout, so that a request with real sizes lays the page out.
  double width = -1;
  double viewport = -1;
  double height = 0;
};

WebPageRenderer::WebPageRenderer() : held_(std::make_unique<Held>()) {}
WebPageRenderer::~WebPageRenderer() = default;

std::string WebPageRenderer::answer(std::string_view bytes) {
  const auto request = WebPage::Request::decode(bytes);
  if (!request) return WebPage::encodeFailure("the request to the page process is malformed");
  Held& held = *held_;
  if (!held.document) {
    held.document = std::make_unique<HtmlDocument>(request->html);
  } else if (!request->html.empty()) {
    return WebPage::encodeFailure("the page process holds another page");
  }
  HtmlDocument& document = *held.document;
  if (document.failed()) return WebPage::encodeFailure(document.failure());
  if (request->width != held.width || request->viewport != held.viewport) {
    held.height = document.layout(request->width, request->viewport);
    held.width = request->width;
    held.viewport = request->viewport;
  }
  const double height = held.height;
  if (document.failed()) return WebPage::encodeFailure(document.failure());
  // Written negated so that a NaN height fails as well.
  if (!(height <= WebPage::kMaxHeight)) {
    char why[96];
    std::snprintf(why, sizeof why, "the page is %.0f points tall, past the %.0f a page may be",
                  height, WebPage::kMaxHeight);
    return WebPage::encodeFailure(why);
  }
  // Half a screen above the one asked for and the rest of two screens below it, within the
  // page; cut to that screen alone when its pixels do not compress into the reply.
  const double page = std::max(height, request->viewport);
  // page is at least one viewport tall, which keeps clamp's upper bound from going below zero.
  const double screenTop = std::clamp(request->top, 0.0, page - request->viewport);
  // Example for a band of two screens, viewport 800, page 5000: a screen top of 1000 gives above
  // 400, top 600, height 1600; a screen top of 4200 gives top min(3800, 3400) = 3400, height 1600.
  for (const double screens : {WebPage::kBandScreens, 1.0}) {
    const double above = (screens - 1) / 2 * request->viewport;
    const double top =
        std::max(0.0, std::min(screenTop - above, page - screens * request->viewport));
    const double bandHeight = std::min(screens * request->viewport, page - top);
    WebPage shown;
    shown.setSize(request->width, request->viewport, request->scale, height);
    if (!paintBand(document, *request, top, bandHeight, shown))
      return WebPage::encodeFailure("the page cannot be painted");
    if (document.failed()) return WebPage::encodeFailure(document.failure());
    document.linkBoxes(
        [&shown](const std::string& href, const Rect& box) { shown.addLinkBox(href, box); });
    shown.setTitle(document.title());
    std::string reply = shown.encode(request->maxReply());
    // An empty reply means the encoding passed maxReply, so the next, smaller pass is tried.
    if (!reply.empty()) return reply;
  }
  // Even the single screen did not fit the reply.
  return WebPage::encodeFailure("the page paints too much to show");
}

// A fresh renderer for each call, so the page read is always the one this request carries.
std::string answerWebPageRequest(std::string_view bytes) { return WebPageRenderer().answer(bytes); }

}  // namespace pavona::platform
