#include "platform/WebPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pavona::platform {
namespace {

constexpr std::string_view kTag = "pavona-page-2";
constexpr std::string_view kFailureTag = "pavona-page-failed-1";
constexpr std::string_view kRequestTag = "pavona-page-request-1";
// Coordinates and sizes beyond this are no page's.
constexpr double kMaxCoordinate = 1e8;
// Looks kept apart in the recorder's one table of looks by their first byte.
constexpr char kShapeKey = 's', kTextKey = 't', kRunKey = 'r';

class PageWriter {
 public:
  void byte(std::size_t value) { out += static_cast<char>(value & 0xff); }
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
    byte(f.bold ? 1 : 0);
  }
  void shapeLook(const Color& color, double lineWidth, double cornerRadius) {
    this->color(color);
    number(lineWidth);
    number(cornerRadius);
  }
  void runLook(const TextRun& run) {
    byte(run.font ? 1 : 0);
    if (run.font) font(*run.font);
    byte(run.color ? 1 : 0);
    if (run.color) color(*run.color);
    byte(run.underline ? 1 : 0);
  }
  void textStyle(const TextStyle& style) {
    font(style.font);
    color(style.color);
    byte(static_cast<std::size_t>(style.alignment));
    byte(static_cast<std::size_t>(style.lineBreak));
    count(static_cast<std::size_t>(std::max(style.numberOfLines, 0)));
    byte(style.alignTop ? 1 : 0);
  }
  std::string out;
};

// Reads from the front of the bytes; once a read fails every later one does too, and what it
// gives is harmless (zero, empty).
class PageReader {
 public:
  explicit PageReader(std::string_view bytes) : rest_(bytes) {}
  std::size_t byte(std::size_t most) {
    if (!take(1)) return 0;
    const auto value = static_cast<unsigned char>(rest_.data()[-1]);
    if (value > most) return static_cast<std::size_t>(fail());
    return value;
  }
  double number() {
    double value = 0;
    if (!take(sizeof value)) return 0;
    std::memcpy(&value, rest_.data() - sizeof value, sizeof value);
    if (!std::isfinite(value) || std::abs(value) > kMaxCoordinate) return fail();
    return value;
  }
  // A share (a colour's component): 0 to 1.
  double share() {
    const double value = number();
    return value >= 0 && value <= 1 ? value : fail();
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
  std::string text(std::size_t most) {
    const std::size_t size = count(std::min(most, rest_.size()));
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
    c.red = share();
    c.green = share();
    c.blue = share();
    c.alpha = share();
    return c;
  }
  Font font() {
    Font f;
    f.name = text(256);
    f.pointSize = std::clamp(number(), 0.0, 1000.0);
    f.bold = byte(1) == 1;
    return f;
  }
  TextRun runLook() {
    TextRun run;
    if (byte(1) == 1) run.font = font();
    if (byte(1) == 1) run.color = color();
    run.underline = byte(1) == 1;
    return run;
  }
  TextStyle textStyle() {
    TextStyle style;
    style.font = font();
    style.color = color();
    style.alignment = static_cast<TextAlignment>(byte(2));
    style.lineBreak = static_cast<LineBreakMode>(byte(5));
    style.numberOfLines = static_cast<int>(count(1000));
    style.alignTop = byte(1) == 1;
    return style;
  }
  bool ok() const { return !failed_; }
  bool done() const { return !failed_ && rest_.empty(); }
  /// Fails the read from here on (a value read whole but not one a page has).
  double fail() {
    failed_ = true;
    rest_ = {};
    return 0;
  }

 private:
  bool take(std::size_t size) {
    if (failed_ || size > rest_.size()) {
      fail();
      return false;
    }
    rest_.remove_prefix(size);
    return true;
  }
  std::string_view rest_;
  bool failed_ = false;
};

bool sameStyle(const TextStyle& a, const TextStyle& b) {
  return a.font == b.font && a.color == b.color && a.alignment == b.alignment &&
         a.lineBreak == b.lineBreak && a.numberOfLines == b.numberOfLines &&
         a.alignTop == b.alignTop;
}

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

std::uint32_t WebPage::lookNumber(std::string key, std::size_t count, bool& added) {
  const auto [at, inserted] =
      lookNumbers_.try_emplace(std::move(key), static_cast<std::uint32_t>(count));
  added = inserted;
  return at->second;
}

void WebPage::addShape(Kind kind, const Rect& rect, const ShapeLook& look) {
  if (drawings_.size() == kMaxDrawings) {
    overflowed_ = true;
    return;
  }
  PageWriter key;
  key.byte(kShapeKey);
  key.shapeLook(look.color, look.lineWidth, look.cornerRadius);
  bool added = false;
  const std::uint32_t number = lookNumber(std::move(key.out), shapeLooks_.size(), added);
  if (added) shapeLooks_.push_back(look);
  drawings_.push_back({rect, number, 0, 0, kind});
}

void WebPage::addText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
  std::size_t size = 0;
  for (const TextRun& run : text.runs()) size += run.text.size();
  if (drawings_.size() == kMaxDrawings || runs_.size() + text.runs().size() > kMaxRuns ||
      text_.size() + size > kMaxText) {
    overflowed_ = true;
    return;
  }
  // Words follow each other in one look: the last one is reused without a look-up.
  if (textStyles_.empty() || !sameStyle(style, textStyles_[lastStyle_])) {
    PageWriter key;
    key.byte(kTextKey);
    key.textStyle(style);
    bool added = false;
    lastStyle_ = lookNumber(std::move(key.out), textStyles_.size(), added);
    if (added) textStyles_.push_back(style);
  }
  const auto firstRun = static_cast<std::uint32_t>(runs_.size());
  for (const TextRun& run : text.runs()) {
    if (runLooks_.empty() || !runLooks_[lastRunLook_].sameAs(run)) {
      PageWriter key;
      key.byte(kRunKey);
      key.runLook(run);
      bool added = false;
      lastRunLook_ = lookNumber(std::move(key.out), runLooks_.size(), added);
      if (added) runLooks_.push_back({run.font, run.color, run.underline});
    }
    runs_.push_back({static_cast<std::uint32_t>(text_.size()),
                     static_cast<std::uint32_t>(run.text.size()), lastRunLook_});
    text_ += run.text;
  }
  drawings_.push_back(
      {rect, lastStyle_, firstRun, static_cast<std::uint32_t>(text.runs().size()), Kind::Text});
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

std::size_t WebPage::textSize(const Drawing& drawing) const {
  std::size_t size = 0;
  for (std::uint32_t k = 0; k < drawing.runCount; ++k) size += runs_[drawing.firstRun + k].size;
  return size;
}

void WebPage::draw(Painter& painter, const Rect& visible) const {
  for (const Drawing& d : drawings_) {
    if (!overlaps(d.rect, visible)) continue;
    if (d.kind == Kind::Text) {
      AttributedString text;
      for (std::uint32_t k = 0; k < d.runCount; ++k) {
        const Run& run = runs_[d.firstRun + k];
        const RunLook& look = runLooks_[run.look];
        text.append({text_.substr(run.start, run.size), look.font, look.color, look.underline});
      }
      painter.drawText(text, d.rect, textStyles_[d.look]);
      continue;
    }
    const ShapeLook& look = shapeLooks_[d.look];
    switch (d.kind) {
      case Kind::Fill:
        painter.fillRect(d.rect, look.color, look.cornerRadius);
        break;
      case Kind::Stroke:
        painter.strokeRect(d.rect, look.color, look.lineWidth, look.cornerRadius);
        break;
      case Kind::Ellipse:
        painter.fillEllipse(d.rect, look.color);
        break;
      case Kind::Text:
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
    std::uint32_t drawing;
  };
  std::vector<Event> events;
  events.reserve(drawings_.size() * 2);
  for (std::size_t i = 0; i < drawings_.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    events.push_back({drawings_[i].rect.minY() - window, +1, at});
    events.push_back({drawings_[i].rect.maxY(), -1, at});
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
    if (d.kind == Kind::Text) text += e.sign * static_cast<long long>(textSize(d));
    if (d.kind != Kind::Text) area += e.sign * shown / screen;
    if (drawings > static_cast<long long>(kMaxScreenDrawings))
      return "the page paints too much on one screen";
    if (text > static_cast<long long>(kMaxScreenText))
      return "the page has too much text on one screen";
    if (area > kMaxScreenArea) return "the page paints over one screen too often";
  }
  return std::nullopt;
}

// The looks first, then the page's text, then each run (its size and look: its text follows
// the run before it) and each drawing (its kind, box, look and number of runs: its runs follow
// those of the drawing before it), then the links.
std::string WebPage::encode() const {
  PageWriter w;
  w.out.reserve(256 + title_.size() + text_.size() + runs_.size() * 8 + drawings_.size() * 41 +
                linkBoxes_ * 32 + links_.size() * 16);
  w.text(kTag);
  w.number(width_);
  w.number(viewport_);
  w.number(height_);
  w.text(title_);
  w.count(shapeLooks_.size());
  for (const ShapeLook& look : shapeLooks_)
    w.shapeLook(look.color, look.lineWidth, look.cornerRadius);
  w.count(textStyles_.size());
  for (const TextStyle& style : textStyles_) w.textStyle(style);
  w.count(runLooks_.size());
  for (const RunLook& look : runLooks_) w.runLook({{}, look.font, look.color, look.underline});
  w.text(text_);
  w.count(runs_.size());
  for (const Run& run : runs_) {
    w.count(run.size);
    w.count(run.look);
  }
  w.count(drawings_.size());
  for (const Drawing& d : drawings_) {
    w.byte(static_cast<std::size_t>(d.kind));
    w.rect(d.rect);
    w.count(d.look);
    w.count(d.runCount);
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
  if (r.text(kTag.size()) != kTag) return std::nullopt;
  WebPage page;
  page.width_ = r.number();
  page.viewport_ = r.number();
  page.height_ = r.number();
  page.title_ = r.text(bytes.size());
  const std::size_t shapeLooks = r.count(kMaxDrawings);
  for (std::size_t i = 0; i < shapeLooks && r.ok(); ++i) {
    ShapeLook look;
    look.color = r.color();
    look.lineWidth = r.number();
    look.cornerRadius = r.number();
    page.shapeLooks_.push_back(look);
  }
  const std::size_t textStyles = r.count(kMaxDrawings);
  for (std::size_t i = 0; i < textStyles && r.ok(); ++i) page.textStyles_.push_back(r.textStyle());
  const std::size_t runLooks = r.count(kMaxRuns);
  for (std::size_t i = 0; i < runLooks && r.ok(); ++i) {
    TextRun look = r.runLook();
    page.runLooks_.push_back({std::move(look.font), look.color, look.underline});
  }
  page.text_ = r.text(kMaxText);
  // Each run takes the text after the one before it, each drawing the runs after those before
  // it: no text or run is drawn twice, so that what a screen draws is what was counted.
  const std::size_t runs = r.count(kMaxRuns);
  std::size_t textUsed = 0;
  for (std::size_t i = 0; i < runs && r.ok(); ++i) {
    const std::size_t size = r.count(page.text_.size() - textUsed);
    const std::size_t look = r.count(page.runLooks_.empty() ? 0 : page.runLooks_.size() - 1);
    if (page.runLooks_.empty()) r.fail();
    page.runs_.push_back({static_cast<std::uint32_t>(textUsed), static_cast<std::uint32_t>(size),
                          static_cast<std::uint32_t>(look)});
    textUsed += size;
  }
  if (textUsed != page.text_.size()) r.fail();
  const std::size_t drawings = r.count(kMaxDrawings);
  std::size_t runsUsed = 0;
  for (std::size_t i = 0; i < drawings && r.ok(); ++i) {
    Drawing d;
    d.kind = static_cast<Kind>(r.byte(static_cast<std::size_t>(Kind::Text)));
    d.rect = r.rect();
    const std::size_t looks =
        d.kind == Kind::Text ? page.textStyles_.size() : page.shapeLooks_.size();
    d.look = static_cast<std::uint32_t>(r.count(looks == 0 ? 0 : looks - 1));
    if (looks == 0) r.fail();
    d.firstRun = static_cast<std::uint32_t>(runsUsed);
    d.runCount = static_cast<std::uint32_t>(
        r.count(d.kind == Kind::Text ? page.runs_.size() - runsUsed : 0));
    runsUsed += d.runCount;
    page.drawings_.push_back(d);
  }
  if (runsUsed != page.runs_.size()) r.fail();
  const std::size_t links = r.count(kMaxLinkBoxes);
  for (std::size_t i = 0; i < links && r.ok(); ++i) {
    Link link;
    link.href = r.text(bytes.size());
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
  if (r.text(kRequestTag.size()) != kRequestTag) return std::nullopt;
  Request request;
  request.width = std::clamp(r.number(), 0.0, 100000.0);
  request.viewport = std::clamp(r.number(), 0.0, 100000.0);
  request.html = r.text(bytes.size());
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
  if (r.text(kFailureTag.size()) == kFailureTag) {
    std::string why = r.text(200);
    if (r.done() && !why.empty()) return why;
  }
  return std::string("the page process answered what is not a page");
}

void WebPage::Recorder::fillRect(const Rect& rect, const Color& color, double cornerRadius) {
  page_->addShape(Kind::Fill, rect, {color, 0, cornerRadius});
}

void WebPage::Recorder::strokeRect(const Rect& rect, const Color& color, double lineWidth,
                                   double cornerRadius) {
  page_->addShape(Kind::Stroke, rect, {color, lineWidth, cornerRadius});
}

void WebPage::Recorder::fillEllipse(const Rect& rect, const Color& color) {
  page_->addShape(Kind::Ellipse, rect, {color, 0, 0});
}

void WebPage::Recorder::drawText(const AttributedString& text, const Rect& rect,
                                 const TextStyle& style) {
  page_->addText(text, rect, style);
}

}  // namespace pavona::platform
