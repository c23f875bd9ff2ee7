/*
 * Renders an HTML page with litehtml into the app's Painter: HtmlDocument owns a Container that
 * answers the engine's calls for fonts, measuring, drawing, links and new elements. Construction
 * checks the page with HtmlPageLimits and then parses it; layout, draw and linkAt each refill the
 * container's budget before calling into the engine. Any exception from the engine fails the page:
 * one warning, and the page is dropped, after which those calls do nothing and height is zero.
 * Elements come from makeBoundedHtmlElement, so layout and matching spend from the same budget as
 * measuring and painting. Images are never loaded and imported style sheets are ignored.
 */
#include "platform/HtmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/AttributedString.h"
#include "platform/HtmlBoundedElements.h"
#include "platform/HtmlPageLimits.h"
#include "platform/HtmlWords.h"
#include "platform/Log.h"
#include "platform/Painter.h"
#include "platform/TextLayout.h"

namespace pavona::platform {
namespace {

// What every page starts from before its own style sheet: the usual look of the elements.
constexpr const char* kDefaultStyle = R"(
html, address, blockquote, body, center, dd, div, dl, dt, fieldset, figure, footer, form,
h1, h2, h3, h4, h5, h6, header, hr, main, nav, ol, p, pre, section, article, aside, ul
  { display: block; }
head, link, meta, script, style, title, template { display: none; }
body { margin: 8px; }
p, blockquote, dl, pre, figure { margin: 1em 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
ul, ol { margin: 1em 0; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin: 0; }
ol ol, ul ol { margin: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
blockquote { margin-left: 40px; margin-right: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a { color: #1a62c6; text-decoration: underline; }
pre { white-space: pre; }
center { text-align: center; }
hr { border-top: 1px solid #c8c8c8; margin: 0.5em 0; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
img { display: inline-block; }
)";

// Made once on first use and never freed; every page shares it and its master style sheet.
litehtml::context& engineContext() {
  static litehtml::context* context = [] {
    auto* made = new litehtml::context;
    made->load_master_stylesheet(kDefaultStyle);
    return made;
  }();
  return *context;
}

// The engine's alpha runs 0 to 255: 255 becomes 1.0, 0 becomes fully transparent.
Color colorOf(const litehtml::web_color& c) {
  return Color::rgb255(c.red, c.green, c.blue, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.width),
          static_cast<double>(p.height)};
}

}  // namespace

class HtmlDocument::Container final : public litehtml::document_container {
 public:
  litehtml::document::ptr page;
  std::string title;
  Painter* painter = nullptr;  // while drawing
  // Set by on_anchor_click during linkAt's simulated click, and read there.
  std::optional<std::string> clicked;
  int width = 0;
  int viewport = 0;
  // One budget for the page's elements and for the callbacks here, refilled at each entry into the
  // engine.
  HtmlWorkBudget budget;
  // The first failure's reason; once set, the page is gone.
  std::optional<std::string> failure;

  // Handles are 1-based positions in fonts_: the first font made gets 1, so 0 is never handed out.
  // Family and style are ignored: weight 700 picks the bold system font, 400 the regular one.
  litehtml::uint_ptr create_font(const char*, int size, int weight, litehtml::font_style,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    Font font = weight >= 600 ? Font::boldSystemFont(size) : Font::systemFont(size);
    fonts_.push_back({font, (decoration & litehtml::font_decoration_underline) != 0});
    if (fm) {
      const TextLayout::Metrics m = TextLayout::metrics(font);
      fm->ascent = static_cast<int>(std::ceil(m.ascent));
      fm->descent = static_cast<int>(std::ceil(m.descent));
      // Each of ascent and descent is rounded up first: 11.2 and 3.1 give 12 + 4 = 16.
      fm->height = fm->ascent + fm->descent;
      fm->x_height = static_cast<int>(std::lround(m.xHeight));
      // Spaces are drawn only for underlined fonts, so an underline runs on across them.
      fm->draw_spaces = fonts_.back().underline;
    }
    return static_cast<litehtml::uint_ptr>(fonts_.size());
  }
  // Handles therefore stay valid, and fonts_ only grows while the page lives.
  void delete_font(litehtml::uint_ptr) override {}  // kept for the page's life

  int text_width(const char* text, litehtml::uint_ptr font) override {
    // Words repeat, and every layout measures each again: measure each once per font.
    const std::size_t slot = font <= fonts_.size() ? font : 0;  // only handles we gave out
    if (slot >= widths_.size()) widths_.resize(slot + 1);
    auto& widths = widths_[slot];
    const std::string_view word = text;
    // The lookup takes the engine's text as a string_view through WordHash; only a miss copies the
    // word into the map.
    if (auto known = widths.find(word); known != widths.end()) return known->second;
    // Only a word not seen before in this font spends; repeated words are free.
    budget.spend();
    const int width = static_cast<int>(
        std::ceil(TextLayout::measure(AttributedString(text), fontOf(font).font).width));
    widths.emplace(word, width);
    return width;
  }

  void draw_text(litehtml::uint_ptr, const char* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override {
    // Drawing callbacks do nothing outside draw(), the only place painter is set.
    if (!painter) return;
    budget.spend();
    const FontEntry& f = fontOf(font);
    AttributedString run;
    // The underline comes from the font entry, since the engine passes it only to create_font.
    run.append({text, f.font, colorOf(color), f.underline});
    TextStyle style{f.font, colorOf(color), TextAlignment::Left, LineBreakMode::Clip, 1, true};
    // Widths are whole points rounded up, so the word fits the box it was given.
    painter->drawText(run, rectOf(pos), style);
  }

  // CSS points to pixels at 96 per inch: 12 pt is 16 px.
  int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72)); }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }

  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override {
    if (!painter) return;
    budget.spend();
    const Rect r = rectOf(marker.pos);
    const Color c = colorOf(marker.color);
    switch (marker.marker_type) {
      case litehtml::list_style_type_none:
        break;
      case litehtml::list_style_type_circle:
        // A corner radius of half the width turns the marker's square box into a circle.
        painter->strokeRect(r, c, 1, r.width() / 2);
        break;
      case litehtml::list_style_type_square:
        painter->fillRect(r, c);
        break;
      case litehtml::list_style_type_disc:
        painter->fillEllipse(r, c);
        break;
      default: {
        // Numbered markers the engine leaves to us: the number and a point before the item.
        const FontEntry& f = fontOf(marker.font);
        // The marker's number followed by a point: item 3 shows "3.".
        const std::string number = std::to_string(marker.index) + ".";
        const double w = TextLayout::measure(AttributedString(number), f.font).width;
        const double h = TextLayout::metrics(f.font).ascent + TextLayout::metrics(f.font).descent;
        TextStyle style{f.font, c, TextAlignment::Right, LineBreakMode::Clip, 1, false};
        // Right-aligned to end 2 points before the marker box's right edge, in a box twice the
        // text's height centred on the marker's middle.
        painter->drawText(AttributedString(number), {r.maxX() - w - 2, r.midY() - h, w + 1, h * 2},
                          style);
        break;
      }
    }
  }

  void load_image(const char*, const char*, bool) override {}  // nothing is fetched
  void get_image_size(const char*, const char*, litehtml::size& sz) override {
    // Every image reports a zero size, since none is loaded.
    sz.width = 0;
    sz.height = 0;
  }

  void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
    if (!painter) return;
    budget.spend();
    // A transparent background is skipped, though it has spent already; only the top-left radius
    // is used, for every corner.
    if (bg.color.alpha == 0) return;
    painter->fillRect(rectOf(bg.clip_box), colorOf(bg.color), bg.border_radius.top_left_x);
  }

  void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& at,
                    bool) override {
    if (!painter) return;
    budget.spend();
    auto visible = [](const litehtml::border& side) {
      return side.width > 0 && side.style != litehtml::border_style_none &&
             side.style != litehtml::border_style_hidden;
    };
    const Rect r = rectOf(at);
    // Each visible side is filled as a solid strip whatever its style; the strips overlap at the
    // corners, and later sides paint over earlier ones.
    const double top = b.top.width, bottom = b.bottom.width;
    const double left = b.left.width, right = b.right.width;
    if (visible(b.top)) painter->fillRect({r.x(), r.y(), r.width(), top}, colorOf(b.top.color));
    if (visible(b.bottom))
      painter->fillRect({r.x(), r.maxY() - bottom, r.width(), bottom}, colorOf(b.bottom.color));
    if (visible(b.left)) painter->fillRect({r.x(), r.y(), left, r.height()}, colorOf(b.left.color));
    if (visible(b.right))
      painter->fillRect({r.maxX() - right, r.y(), right, r.height()}, colorOf(b.right.color));
  }

  // Kept for title(); a null caption leaves it empty.
  void set_caption(const char* caption) override { title = caption ? caption : ""; }
  void set_base_url(const char*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char* url, const litehtml::element::ptr&) override {
    // Only the URL is kept; the element clicked is not.
    if (url) clicked = url;
  }
  void set_cursor(const char*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    // Latin letters only: Chinese has no case.
    auto each = [&](auto f) {
      for (char& ch : text) ch = static_cast<char>(f(static_cast<unsigned char>(ch)));
    };
    if (tt == litehtml::text_transform_uppercase) each(::toupper);
    if (tt == litehtml::text_transform_lowercase) each(::tolower);
    // Capitalize raises only the first byte of the whole run, not of each word.
    if (tt == litehtml::text_transform_capitalize && !text.empty())
      text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  // The engine lays out against the width and viewport that layout() last stored.
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, width, viewport);
  }
  std::shared_ptr<litehtml::element> create_element(
      const char* tag, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>& doc) override {
    // Too many elements fail the page in the check before its tables are built: throwing
    // here would leak the parser's tree.
    return makeBoundedHtmlElement(tag, doc, budget);
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    // Media queries see the same width and height as the client rect, at 96 dpi to match pt_to_px.
    media.width = media.device_width = width;
    media.height = media.device_height = viewport;
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "zh";
    culture = "CN";
  }

  void split_text(const char* text, const std::function<void(const char*)>& onWord,
                  const std::function<void(const char*)>& onSpace) override {
    // One buffer reused for every piece: the pointer a callback gets is valid only during that
    // call.
    std::string piece;
    auto pass = [&piece](const std::function<void(const char*)>& to) {
      // Each piece is copied into `piece` so the engine gets a NUL-terminated string.
      return [&piece, &to](std::string_view part) {
        piece.assign(part);
        to(piece.c_str());
      };
    };
    splitHtmlWords(text, pass(onWord), pass(onSpace));
  }

 private:
  struct FontEntry {
    Font font;
    bool underline = false;
  };
  const FontEntry& fontOf(litehtml::uint_ptr handle) const {
    static const FontEntry fallback{Font::systemFont(16), false};
    // Handle n names fonts_[n - 1]; 0 and handles past the end get the fallback.
    return handle >= 1 && handle <= fonts_.size() ? fonts_[handle - 1] : fallback;
  }
  std::vector<FontEntry> fonts_;
  // Looked up by the engine's text as it is, without a copy.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const {
      return std::hash<std::string_view>{}(word);
    }
  };
  // Indexed by font handle; index 0 holds the widths of unknown handles.
  std::vector<std::unordered_map<std::string, int, WordHash, std::equal_to<>>> widths_;  // by font
};

HtmlDocument::HtmlDocument(const std::string& html) : container_(std::make_unique<Container>()) {
  // Measured, and refused early, before the engine reads any of it.
  if (auto refused = HtmlPageLimits::refusal(html, kDefaultStyle)) {
    fail(*refused);
    return;
  }
  try {
    // Parsing runs element init and the tree check, which spend, so the budget is filled first.
    container_->budget.refill();
    container_->page =
        litehtml::document::createFromUTF8(html.c_str(), container_.get(), &engineContext());
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("the HTML engine failed");
  }
}

HtmlDocument::~HtmlDocument() {
  // The page calls back into the container while it goes.
  if (container_) dropPage();
}

void HtmlDocument::dropPage() const {
  try {
    container_->page.reset();
  } catch (...) {  // a page that failed may fail again as it goes: it is gone all the same
  }
}

void HtmlDocument::fail(const std::string& reason) const {
  // Only the first failure is kept and logged; later ones change nothing.
  if (container_->failure) return;
  container_->failure = reason;
  Log::warning("web", "page not shown: " + reason);
  // Dropping the page is what makes every later call return early.
  dropPage();
}

bool HtmlDocument::failed() const { return container_->failure.has_value(); }

std::string HtmlDocument::failure() const { return container_->failure.value_or(""); }

double HtmlDocument::layout(double width, double viewport) {
  // Fractions are dropped and negatives become 0: a width of 320.7 lays out at 320.
  container_->width = std::max(0, static_cast<int>(width));
  container_->viewport = std::max(0, static_cast<int>(viewport));
  if (!container_->page) return 0;
  try {
    container_->budget.refill();
    // The media change comes first so media queries in the page see the new width before the
    // render.
    container_->page->media_changed();
    container_->page->render(container_->width);
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("the HTML engine failed");
  }
  // After a failure this is 0, the page being gone.
  return height();
}

double HtmlDocument::height() const { return container_->page ? container_->page->height() : 0; }

void HtmlDocument::draw(Painter& painter, const Rect& visible) const {
  if (!container_->page) return;
  // Rounded outward and one larger: x 10.5 and width 100.2 clip from 10 with width 102, so no edge
  // pixel is lost.
  litehtml::position clip(static_cast<int>(std::floor(visible.x())),
                          static_cast<int>(std::floor(visible.y())),
                          static_cast<int>(std::ceil(visible.width())) + 1,
                          static_cast<int>(std::ceil(visible.height())) + 1);
  // The painter is set only for this call and cleared on every way out.
  container_->painter = &painter;
  try {
    container_->budget.refill();
    // Drawn at origin 0,0: the painter gets page coordinates.
    container_->page->draw(0, 0, 0, &clip);
  } catch (const std::exception& e) {
    container_->painter = nullptr;
    fail(e.what());
  } catch (...) {
    container_->painter = nullptr;
    fail("the HTML engine failed");
  }
  container_->painter = nullptr;
}

std::optional<std::string> HtmlDocument::linkAt(Point point) {
  if (!container_->page) return std::nullopt;
  const int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
  litehtml::position::vector redraw;
  // Cleared first, so a URL from an earlier click is never returned.
  container_->clicked.reset();
  try {
    container_->budget.refill();
    // Down and up at one point make the engine's click, which calls on_anchor_click when a link is
    // there; the mouse then leaves to clear its hover state.
    container_->page->on_lbutton_down(x, y, x, y, redraw);
    container_->page->on_lbutton_up(x, y, x, y, redraw);
    container_->page->on_mouse_leave(redraw);
  } catch (const std::exception& e) {
    fail(e.what());
    return std::nullopt;
  } catch (...) {
    fail("the HTML engine failed");
    return std::nullopt;
  }
  auto link = std::move(container_->clicked);
  // A moved-from optional stays engaged with an emptied string, so it is reset explicitly.
  container_->clicked.reset();
  return link;
}

void HtmlDocument::linkBoxes(
    const std::function<void(const std::string& href, const Rect& box)>& each) const {
  if (!container_->page) return;
  // A tap finds the innermost element under it and follows the nearest link around that: a
  // link's own box and those of what it holds, words and blocks (an inline element in it is
  // covered by the words it holds).
  auto boxOf = [](const litehtml::element& e) {
    const litehtml::position p = e.get_placement();
    return Rect{static_cast<double>(p.x - e.padding_left() - e.border_left()),
                static_cast<double>(p.y - e.padding_top() - e.border_top()),
                static_cast<double>(p.width + e.padding_left() + e.padding_right() +
                                    e.border_left() + e.border_right()),
                static_cast<double>(p.height + e.padding_top() + e.padding_bottom() +
                                    e.border_top() + e.border_bottom())};
  };
  // Depth first; children are pushed last to first, so elements come out in document order.
  std::vector<litehtml::element::ptr> walk{container_->page->root()};
  std::vector<litehtml::element::ptr> held;
  while (!walk.empty()) {
    const litehtml::element::ptr element = std::move(walk.back());
    walk.pop_back();
    if (!element) continue;
    for (std::size_t i = element->get_children_count(); i > 0; --i)
      walk.push_back(element->get_child(static_cast<int>(i - 1)));
    const char* tag = element->get_tagName();
    const char* href = element->get_attr("href");
    // Only an a element with an href counts; an a nested in another is reached by this walk again
    // and reported with its own href.
    if (!tag || std::string_view(tag) != "a" || !href) continue;
    const std::string target = href;
    // `held` is reused for each link: the walk below covers the link and everything inside it.
    held.assign({element});
    while (!held.empty()) {
      const litehtml::element::ptr e = std::move(held.back());
      held.pop_back();
      if (!e || !e->is_visible()) continue;
      const std::size_t children = e->get_children_count();
      for (std::size_t i = children; i > 0; --i)
        held.push_back(e->get_child(static_cast<int>(i - 1)));
      // Leaves and non-inline elements give boxes; an inline element with children gives none, its
      // words covering it. Example: a link holding "<b>two words</b>" gives the word boxes, not
      // the b's box.
      if (children == 0 || e->get_display() != litehtml::display_inline) each(target, boxOf(*e));
    }
  }
}

// Empty until the engine calls set_caption.
const std::string& HtmlDocument::title() const { return container_->title; }

}  // namespace pavona::platform
