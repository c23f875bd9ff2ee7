#include "platform/WebPage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pavona::platform {
namespace {

constexpr std::string_view kTag = "pavona-page-1";
constexpr std::string_view kFailureTag = "pavona-page-failed-1";
constexpr std::string_view kRequestTag = "pavona-page-request-1";
// Coordinates and sizes beyond this are no page's.
constexpr double kMaxCoordinate = 1e8;

class PageWriter {
 public:
  void number(double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof bytes);
  }
  void count(std::size_t value) {
    const auto small = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((small >> shift) & 0xff);
  }
  void text(std::string_view value) {
    count(value.size());
    out += value;
  }
  void rect(const Rect& r) {
    for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) number(v);
  }
  void color(const Color& c) {
    for (double v : {c.red, c.green, c.blue, c.alpha}) number(v);
  }
  void font(const Font& f) {
    text(f.name);
    number(f.pointSize);
    count(f.bold ? 1 : 0);
  }
  std::string out;
};

// Reads from the front of the bytes; once a read fails every later one does too, and what it
// gives is harmless (zero, empty).
class PageReader {
 public:
  explicit PageReader(std::string_view bytes) : rest_(bytes) {}
  double number() {
    double value = 0;
    if (!take(sizeof value)) return 0;
    std::memcpy(&value, rest_.data() - sizeof value, sizeof value);
    if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) return fail();
    return value;
  }
  std::size_t count(std::size_t most) {
    if (!take(4)) return 0;
    const char* bytes = rest_.data() - 4;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    if (value > most) return static_cast<std::size_t>(fail());
    return value;
  }
  std::string text() {
    const std::size_t size = count(rest_.size());
    if (!take(size)) return {};
    return std::string(rest_.data() - size, size);
  }
  Rect rect() {
    Rect r;
    r.origin.x = number();
    r.origin.y = number();
    r.size.width = number();
    r.size.height = number();
    return r;
  }
  Color color() {
    Color c;
    c.red = number();
    c.green = number();
    c.blue = number();
    c.alpha = number();
    return c;
  }
  Font font() {
    Font f;
    f.name = text();
    f.pointSize = std::clamp(number(), 0.0, 1000.0);
    f.bold = count(1) == 1;
    return f;
  }
  bool ok() const { return !failed_; }
  bool done() const { return !failed_ && rest_.empty(); }

 private:
  bool take(std::size_t size) {
    if (failed_ || size > rest_.size()) {
      fail();
      return false;
    }
    rest_.remove_prefix(size);
    return true;
  }
  double fail() {
    failed_ = true;
    rest_ = {};
    return 0;
  }
  std::string_view rest_;
  bool failed_ = false;
};

bool overlaps(const Rect& shape, const Rect& visible) {
  return shape.minY() <= visible.maxY() && shape.maxY() >= visible.minY() &&
         shape.minX() <= visible.maxX() && shape.maxX() >= visible.minX();
}

}  // namespace

void WebPage::setSize(double width, double viewport, double height) {
  width_ = width;
  viewport_ = viewport;
  height_ = height;
}

void WebPage::add(Drawing drawing) {
  if (drawings_.size() == kMaxDrawings) {
    overflowed_ = true;
    return;
  }
  drawings_.push_back(std::move(drawing));
}

void WebPage::addLinkBox(const std::string& href, const Rect& box) {
  if (linkBoxes_ == kMaxLinkBoxes) {
    overflowed_ = true;
    return;
  }
  ++linkBoxes_;
  if (links_.empty() || links_.back().href != href) links_.push_back({href, {}});
  links_.back().boxes.push_back(box);
}

void WebPage::draw(Painter& painter, const Rect& visible) const {
  for (const Drawing& d : drawings_) {
    if (!overlaps(d.rect, visible)) continue;
    switch (d.kind) {
      case Kind::Fill:
        painter.fillRect(d.rect, d.color, d.cornerRadius);
        break;
      case Kind::Stroke:
        painter.strokeRect(d.rect, d.color, d.lineWidth, d.cornerRadius);
        break;
      case Kind::Ellipse:
        painter.fillEllipse(d.rect, d.color);
        break;
      case Kind::Text:
        painter.drawText(d.text, d.rect, d.style);
        break;
    }
  }
}

std::optional<std::string> WebPage::linkAt(Point point) const {
  for (auto link = links_.rbegin(); link != links_.rend(); ++link) {
    for (const Rect& box : link->boxes) {
      if (box.contains(point)) return link->href;
    }
  }
  return std::nullopt;
}

std::optional<std::string> WebPage::refusal() const {
  if (overflowed_) return "the page paints too much";
  // Each drawing shows in every window that starts less than a viewport above it and no lower
  // than its bottom: the heaviest window is found by sweeping those starts in order.
  const double window = std::max(viewport_, 1.0);
  const double screen = std::max(width_, 1.0) * window;
  struct Event {
    double at;
    int sign;
    std::size_t drawing;
  };
  std::vector<Event> events;
  events.reserve(drawings_.size() * 2);
  for (std::size_t i = 0; i < drawings_.size(); ++i) {
    events.push_back({drawings_[i].rect.minY() - window, +1, i});
    events.push_back({drawings_[i].rect.maxY(), -1, i});
  }
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.at < b.at || (a.at == b.at && a.sign > b.sign);
  });
  long long drawings = 0, text = 0;
  double area = 0;
  for (const Event& e : events) {
    const Drawing& d = drawings_[e.drawing];
    const double shown = std::min(std::abs(d.rect.size.width), std::max(width_, 1.0)) *
                         std::min(std::abs(d.rect.size.height), window);
    drawings += e.sign;
    if (d.kind == Kind::Text) text += e.sign * static_cast<long long>(d.text.string().size());
    if (d.kind != Kind::Text) area += e.sign * shown / screen;
    if (drawings > static_cast<long long>(kMaxScreenDrawings))
      return "the page paints too much on one screen";
    if (text > static_cast<long long>(kMaxScreenText))
      return "the page has too much text on one screen";
    if (area > kMaxScreenArea) return "the page paints over one screen too often";
  }
  return std::nullopt;
}

std::string WebPage::encode() const {
  PageWriter w;
  w.out.reserve(256 + drawings_.size() * 200 + linkBoxes_ * 40);
  w.text(kTag);
  w.number(width_);
  w.number(viewport_);
  w.number(height_);
  w.text(title_);
  w.count(drawings_.size());
  for (const Drawing& d : drawings_) {
    w.count(static_cast<std::size_t>(d.kind));
    w.rect(d.rect);
    w.color(d.color);
    w.number(d.lineWidth);
    w.number(d.cornerRadius);
    if (d.kind != Kind::Text) continue;
    w.count(d.text.runs().size());
    for (const TextRun& run : d.text.runs()) {
      w.text(run.text);
      w.count(run.font ? 1 : 0);
      if (run.font) w.font(*run.font);
      w.count(run.color ? 1 : 0);
      if (run.color) w.color(*run.color);
      w.count(run.underline ? 1 : 0);
    }
    w.font(d.style.font);
    w.color(d.style.color);
    w.count(static_cast<std::size_t>(d.style.alignment));
    w.count(static_cast<std::size_t>(d.style.lineBreak));
    w.count(static_cast<std::size_t>(d.style.numberOfLines));
    w.count(d.style.alignTop ? 1 : 0);
  }
  w.count(links_.size());
  for (const Link& link : links_) {
    w.text(link.href);
    w.count(link.boxes.size());
    for (const Rect& box : link.boxes) w.rect(box);
  }
  return std::move(w.out);
}

std::optional<WebPage> WebPage::decode(std::string_view bytes) {
  PageReader r(bytes);
  if (r.text() != kTag) return std::nullopt;
  WebPage page;
  page.width_ = r.number();
  page.viewport_ = r.number();
  page.height_ = r.number();
  page.title_ = r.text();
  const std::size_t drawings = r.count(kMaxDrawings);
  for (std::size_t i = 0; i < drawings && r.ok(); ++i) {
    Drawing d;
    d.kind = static_cast<Kind>(r.count(static_cast<std::size_t>(Kind::Text)));
    d.rect = r.rect();
    d.color = r.color();
    d.lineWidth = r.number();
    d.cornerRadius = r.number();
    if (d.kind == Kind::Text) {
      const std::size_t runs = r.count(bytes.size());
      for (std::size_t k = 0; k < runs && r.ok(); ++k) {
        TextRun run;
        run.text = r.text();
        if (r.count(1) == 1) run.font = r.font();
        if (r.count(1) == 1) run.color = r.color();
        run.underline = r.count(1) == 1;
        d.text.append(std::move(run));
      }
      d.style.font = r.font();
      d.style.color = r.color();
      d.style.alignment = static_cast<TextAlignment>(r.count(2));
      d.style.lineBreak = static_cast<LineBreakMode>(r.count(5));
      d.style.numberOfLines = static_cast<int>(r.count(1000));
      d.style.alignTop = r.count(1) == 1;
    }
    page.drawings_.push_back(std::move(d));
  }
  const std::size_t links = r.count(kMaxLinkBoxes);
  for (std::size_t i = 0; i < links && r.ok(); ++i) {
    Link link;
    link.href = r.text();
    const std::size_t boxes = r.count(kMaxLinkBoxes - page.linkBoxes_);
    for (std::size_t k = 0; k < boxes && r.ok(); ++k) link.boxes.push_back(r.rect());
    page.linkBoxes_ += boxes;
    page.links_.push_back(std::move(link));
  }
  // Checked here too: what shows is bounded whoever made the bytes.
  if (!r.done() || page.refusal()) return std::nullopt;
  return page;
}

std::string WebPage::Request::encode() const {
  PageWriter w;
  w.text(kRequestTag);
  w.number(width);
  w.number(viewport);
  w.text(html);
  return std::move(w.out);
}

std::optional<WebPage::Request> WebPage::Request::decode(std::string_view bytes) {
  PageReader r(bytes);
  if (r.text() != kRequestTag) return std::nullopt;
  Request request;
  request.width = std::clamp(r.number(), 0.0, 100000.0);
  request.viewport = std::clamp(r.number(), 0.0, 100000.0);
  request.html = r.text();
  if (!r.done()) return std::nullopt;
  return request;
}

std::string WebPage::encodeFailure(std::string_view why) {
  PageWriter w;
  w.text(kFailureTag);
  w.text(why.substr(0, 200));
  return std::move(w.out);
}

std::variant<WebPage, std::string> WebPage::decodeReply(std::string_view bytes) {
  if (auto page = decode(bytes)) return std::move(*page);
  PageReader r(bytes);
  if (r.text() == kFailureTag) {
    std::string why = r.text();
    if (r.done() && !why.empty()) return why;
  }
  return std::string("the page process answered what is not a page");
}

void WebPage::Recorder::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  page_->add({Kind::Fill, rect, color, 0, cornerRadius, {}, {}});
}

void WebPage::Recorder::strokeRect(const Rect& rect, const Color& color, double lineWidth,
                                   double cornerRadius) {
  page_->add({Kind::Stroke, rect, color, lineWidth, cornerRadius, {}, {}});
}

void WebPage::Recorder::fillEllipse(const Rect& rect, const Color& color) {
  page_->add({Kind::Ellipse, rect, color, 0, 0, {}, {}});
}

void WebPage::Recorder::drawText(const AttributedString& text, const Rect& rect,
                                 const TextStyle& style) {
  page_->add({Kind::Text, rect, {}, 0, 0, text, style});
}

}  // namespace pavona::platform
