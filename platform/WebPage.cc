#include "platform/WebPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include <zlib.h>

#include "platform/Painter.h"

namespace pavona::platform {
namespace {

constexpr std::string_view kTag = "pavona-page-5";
constexpr std::string_view kFailureTag = "pavona-page-failed-1";
constexpr std::string_view kRequestTag = "pavona-page-request-3";
// Coordinates and sizes beyond this are no page's.
constexpr double kMaxCoordinate = WebPage::kMaxHeight;
// Room in a reply for the title, the links and the words around the pixels.
constexpr std::size_t kReplyRoom = 256 * 1024;
// Why a failure says it, in bytes at most.
constexpr std::size_t kMaxWhy = 200;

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
  std::string_view text(std::size_t most) {
    const std::size_t size = count(std::min(most, rest_.size()));
    if (!take(size)) return {};
    return std::string_view(rest_.data() - size, size);
  }
  Rect rect() {
    Rect r;
    r.origin.x = number();
    r.origin.y = number();
    r.size.width = number();
    r.size.height = number();
    if (r.size.width < 0 || r.size.height < 0) fail();
    return r;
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

bool meets(const Rect& a, const Rect& b) {
  return a.minY() < b.maxY() && a.maxY() > b.minY() && a.minX() < b.maxX() && a.maxX() > b.minX();
}

// Pixels are sent as runs: a word of a count, then, when its top bit is set, one pixel repeated
// that many times, else that many pixels as they are. A page is mostly runs, so this unpacks at
// the speed of filling memory, where inflating the pixels themselves cost the keyboard more
// than painting them; zlib then packs the runs. Never more than one word past the pixels.
constexpr std::uint32_t kRunBit = 0x80000000u;
constexpr std::size_t kShortestRun = 3;

std::string packRuns(const std::uint32_t* pixels, std::size_t count) {
  std::vector<std::uint32_t> words;
  words.reserve(count / 4 + 16);
  std::size_t literal = 0;  // where the pixels not yet in a run begin
  auto flush = [&](std::size_t end) {
    if (end == literal) return;
    words.push_back(static_cast<std::uint32_t>(end - literal));
    words.insert(words.end(), pixels + literal, pixels + end);
  };
  for (std::size_t at = 0; at < count;) {
    std::size_t end = at + 1;
    while (end < count && pixels[end] == pixels[at] && end - at < kRunBit - 1) ++end;
    if (end - at >= kShortestRun) {
      flush(at);
      words.push_back(kRunBit | static_cast<std::uint32_t>(end - at));
      words.push_back(pixels[at]);
      literal = end;
    }
    at = end;
  }
  flush(count);
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

std::uint32_t wordAt(std::string_view runs, std::size_t i) {
  std::uint32_t value;
  std::memcpy(&value, runs.data() + i * 4, 4);
  return value;
}

// The pixels the runs make, or none when they are not runs.
std::optional<std::size_t> countRuns(std::string_view runs, std::size_t most) {
  if (runs.size() % 4 != 0) return std::nullopt;
  const std::size_t words = runs.size() / 4;
  std::size_t filled = 0;
  for (std::size_t i = 0; i < words;) {
    const std::uint32_t head = wordAt(runs, i++);
    const std::size_t length = head & ~kRunBit;
    const std::size_t carried = (head & kRunBit) ? 1 : length;
    if (length == 0 || length > most - filled || carried > words - i) return std::nullopt;
    i += carried;
    filled += length;
  }
  return filled;
}

// Fills `pixels` with the `count` pixels of the runs (counted whole) from the `skip`th on.
void unpackRuns(std::string_view runs, std::size_t skip, std::uint32_t* pixels, std::size_t count) {
  const std::size_t words = runs.size() / 4;
  std::size_t at = 0, filled = 0;  // pixels passed, pixels written
  for (std::size_t i = 0; i < words && filled < count;) {
    const std::uint32_t head = wordAt(runs, i++);
    const std::size_t length = head & ~kRunBit;
    const bool run = (head & kRunBit) != 0;
    if (at + length > skip) {
      const std::size_t from = skip > at ? skip - at : 0;
      const std::size_t taken = std::min(length - from, count - filled);
      if (run)
        std::fill_n(pixels + filled, taken, wordAt(runs, i));
      else
        std::memcpy(pixels + filled, runs.data() + (i + from) * 4, taken * 4);
      filled += taken;
    }
    at += length;
    i += run ? 1 : length;
  }
}

// One band's pixels kept when it goes, for the next: a band's memory is reused instead of
// fresh pages mapped (and zeroed by the system) for every band, which cost more than the rest
// of showing it. Holds at most the largest band lately shown.
std::mutex& spareLock() {
  static std::mutex lock;
  return lock;
}
Bitmap& spare() {
  static Bitmap pixels;
  return pixels;
}
Bitmap takeSpare() {
  std::lock_guard hold(spareLock());
  return std::exchange(spare(), Bitmap{});
}

// What the runs of a band take at most: a word for each pixel and one more.
std::size_t mostRunBytes(std::size_t pixels) { return (pixels + 1) * 4; }

// `text` cut to at most `most` bytes, at the start of a UTF-8 character.
std::string_view cutText(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

// `text` with its control characters (C0, DEL, C1) made spaces: a page's title and words are
// shown and printed, and none of them may steer a terminal or break a line.
std::string readable(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte < 0x20 || byte == 0x7f) {
      out[i] = ' ';
    } else if (byte == 0xc2 && i + 1 < out.size() &&
               static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(out[i + 1]) <= 0x9f) {
      out.replace(i, 2, " ");
    }
  }
  return out;
}

}  // namespace

bool WebPage::Request::sound() const {
  const double pixels = width * scale * viewport * scale;
  return std::isfinite(pixels) && width >= 1 && viewport >= 1 && scale > 0 && scale <= 4 &&
         pixels <= kMaxScreenPixels && std::isfinite(top) && top >= 0 && top <= kMaxCoordinate;
}

int WebPage::Request::pixelWidth() const { return static_cast<int>(std::ceil(width * scale)); }

int WebPage::Request::screenPixelHeight() const {
  return static_cast<int>(std::ceil(viewport * scale));
}

std::size_t WebPage::Request::maxReply() const {
  if (!sound()) return kReplyRoom;
  return static_cast<std::size_t>(pixelWidth()) * static_cast<std::size_t>(screenPixelHeight()) *
             4 +
         kReplyRoom;
}

std::string WebPage::Request::encode() const {
  PageWriter w;
  w.text(kRequestTag);
  w.number(width);
  w.number(viewport);
  w.number(scale);
  w.number(top);
  w.text(html);
  return std::move(w.out);
}

std::optional<WebPage::Request> WebPage::Request::decode(std::string_view bytes) {
  PageReader r(bytes);
  if (r.text(kRequestTag.size()) != kRequestTag) return std::nullopt;
  Request request;
  request.width = r.number();
  request.viewport = r.number();
  request.scale = r.number();
  request.top = r.number();
  request.html = std::string(r.text(bytes.size()));
  if (!r.done() || !request.sound()) return std::nullopt;
  return request;
}

Bitmap WebPage::spareBand() { return takeSpare(); }

void WebPage::setSize(double width, double viewport, double scale, double height) {
  width_ = width;
  viewport_ = viewport;
  scale_ = scale;
  height_ = height;
}

void WebPage::setBand(double top, Bitmap pixels) {
  top_ = top;
  pixels_ = std::move(pixels);
}

void WebPage::setTitle(std::string_view title) { title_ = readable(cutText(title, kMaxTitle)); }

void WebPage::addLinkBox(const std::string& href, const Rect& box) {
  if (linkBoxes_ == kMaxLinkBoxes || href.size() > kMaxHref ||
      !meets(box, {0, top_, width_, bottom() - top_}))
    return;
  ++linkBoxes_;
  if (links_.empty() || links_.back().href != href) links_.push_back({href, {}});
  links_.back().boxes.push_back(box);
}

void WebPage::addWord(const Rect& box, std::string_view text) {
  if (words_.size() == kMaxWords || wordText_ + text.size() > kMaxWordText || text.empty() ||
      !meets(box, {0, top_, width_, bottom() - top_}))
    return;
  wordText_ += text.size();
  words_.push_back({box, readable(text)});
}

WebPage::~WebPage() {
  Bitmap& mine = shown_.pixels.capacity() > pixels_.pixels.capacity() ? shown_ : pixels_;
  if (mine.pixels.capacity() == 0) return;
  std::lock_guard hold(spareLock());
  if (mine.pixels.capacity() > spare().pixels.capacity()) spare() = std::move(mine);
}

Bitmap WebPage::pixels() const {
  if (!pixels_.pixels.empty() || runs_.empty()) return pixels_;
  Bitmap all{pixels_.width, pixels_.height, {}};
  all.pixels.resize(static_cast<std::size_t>(all.width) * all.height);
  unpackRuns(runs_, 0, all.pixels.data(), all.pixels.size());
  return all;
}

bool WebPage::covers(const Rect& visible) const {
  const double from = std::max(visible.minY(), 0.0);
  const double to = std::min(visible.maxY(), std::max(height_, viewport_));
  return from >= top_ - 0.5 && to <= bottom() + 0.5;
}

void WebPage::draw(Painter& painter, const Rect& visible) const {
  const Rect band{0, top_, width_, bottom() - top_};
  if (pixels_.width <= 0 || pixels_.height <= 0 || !meets(band, visible)) return;
  if (!pixels_.pixels.empty()) return painter.drawPixels(pixels_, band);
  if (runs_.empty()) return;
  // The rows that show, unpacked once for as long as the same rows show.
  const auto width = static_cast<std::size_t>(pixels_.width);
  const int from =
      std::clamp(static_cast<int>(std::floor((visible.minY() - top_) * scale_)), 0, pixels_.height);
  const int to = std::clamp(static_cast<int>(std::ceil((visible.maxY() - top_) * scale_)), from,
                            pixels_.height);
  if (to == from) return;
  if (from != shownFrom_ || to != shownTo_) {
    if (shown_.pixels.capacity() == 0) shown_ = takeSpare();
    shown_.width = pixels_.width;
    shown_.height = to - from;
    shown_.pixels.resize(width * static_cast<std::size_t>(to - from));
    unpackRuns(runs_, width * static_cast<std::size_t>(from), shown_.pixels.data(),
               shown_.pixels.size());
    shownFrom_ = from;
    shownTo_ = to;
  }
  painter.drawPixels(shown_, {0, top_ + from / scale_, width_, (to - from) / scale_});
}

std::optional<std::string> WebPage::linkAt(Point point) const {
  for (auto link = links_.rbegin(); link != links_.rend(); ++link) {
    for (const Rect& box : link->boxes) {
      if (box.contains(point)) return link->href;
    }
  }
  return std::nullopt;
}

// The sizes, the title, the pixels (their size, the size of their runs, whether zlib
// compressed them, then the runs as sent), the links, the words. Runs that fit in half the
// reply go as they are: compressing them cost the page process more than painting them, and
// the reader keeps them unpacked all the same.
std::string WebPage::encode(std::size_t most) const {
  std::string runs = packRuns(pixels_.pixels.data(), pixels_.pixels.size());
  const std::size_t runBytes = runs.size();
  const bool compressed = runBytes > most / 2;
  std::string packed;
  if (compressed) {
    const auto raw = static_cast<uLong>(runBytes);
    packed.resize(compressBound(raw));
    auto packedSize = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(runs.data()), raw, 1) != Z_OK)
      return {};
    packed.resize(packedSize);
  } else {
    packed = std::move(runs);
  }
  runs = std::string();
  if (packed.size() > most) return {};
  PageWriter w;
  w.out.reserve(packed.size() + 4096);
  w.text(kTag);
  for (double v : {width_, viewport_, scale_, height_, top_}) w.number(v);
  w.text(title_);
  w.count(static_cast<std::size_t>(pixels_.width));
  w.count(static_cast<std::size_t>(pixels_.height));
  w.count(runBytes);
  w.count(compressed ? 1 : 0);
  w.text(packed);
  packed = std::string();
  w.count(links_.size());
  for (const Link& link : links_) {
    w.text(link.href);
    w.count(link.boxes.size());
    for (const Rect& box : link.boxes) w.rect(box);
  }
  w.count(words_.size());
  for (const Word& word : words_) {
    w.rect(word.box);
    w.text(word.text);
  }
  if (w.out.size() > most) return {};
  return std::move(w.out);
}

std::string WebPage::encodeFailure(std::string_view why) {
  PageWriter w;
  w.text(kFailureTag);
  w.text(cutText(why, kMaxWhy));
  return std::move(w.out);
}

std::variant<WebPage, std::string> WebPage::decodeReply(std::string_view bytes,
                                                        const Request& asked) {
  const std::string notAPage = kNotAPage;
  if (!asked.sound()) return std::string("the view is too large to paint");
  PageReader r(bytes);
  const std::string_view tag = r.text(std::max(kTag.size(), kFailureTag.size()));
  if (tag == kFailureTag) {
    std::string why(r.text(kMaxWhy));
    if (r.done() && !why.empty()) return why;
    return notAPage;
  }
  if (tag != kTag) return notAPage;
  WebPage page;
  page.width_ = r.number();
  page.viewport_ = r.number();
  page.scale_ = r.number();
  page.height_ = r.number();
  page.top_ = r.number();
  page.title_ = readable(r.text(kMaxTitle));
  // The band asked for: its width and scale, no more than its screens down, within the page.
  const int across = asked.pixelWidth();
  const auto downMost =
      static_cast<std::size_t>(std::ceil(asked.viewport * kBandScreens * asked.scale));
  const std::size_t pixelWidth = r.count(static_cast<std::size_t>(across));
  const std::size_t pixelHeight = r.count(downMost);
  const std::size_t runBytes = r.count(mostRunBytes(static_cast<std::size_t>(across) * downMost));
  const bool compressed = r.count(1) == 1;
  const std::string_view packed = r.text(bytes.size());
  if (!r.ok() || page.width_ != asked.width || page.viewport_ != asked.viewport ||
      page.scale_ != asked.scale || page.height_ < 0 || page.top_ < 0 ||
      page.top_ > std::max(page.height_, asked.viewport) ||
      pixelWidth != static_cast<std::size_t>(across) || pixelHeight == 0)
    return notAPage;
  if (runBytes > mostRunBytes(pixelWidth * pixelHeight)) return notAPage;
  // Kept as runs: only the rows that show are unpacked, when they are drawn.
  if (compressed) {
    page.runs_.resize(runBytes);
    auto raw = static_cast<uLongf>(runBytes);
    if (uncompress(reinterpret_cast<Bytef*>(page.runs_.data()), &raw,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        raw != runBytes)
      return notAPage;
  } else {
    if (packed.size() != runBytes) return notAPage;
    page.runs_.assign(packed.data(), packed.size());
  }
  if (countRuns(page.runs_, pixelWidth * pixelHeight) != pixelWidth * pixelHeight) return notAPage;
  page.pixels_.width = static_cast<int>(pixelWidth);
  page.pixels_.height = static_cast<int>(pixelHeight);
  const std::size_t links = r.count(kMaxLinkBoxes);
  for (std::size_t i = 0; i < links && r.ok(); ++i) {
    Link link;
    link.href = std::string(r.text(kMaxHref));
    const std::size_t boxes = r.count(kMaxLinkBoxes - page.linkBoxes_);
    for (std::size_t k = 0; k < boxes && r.ok(); ++k) link.boxes.push_back(r.rect());
    page.linkBoxes_ += boxes;
    page.links_.push_back(std::move(link));
  }
  const std::size_t words = r.count(kMaxWords);
  for (std::size_t i = 0; i < words && r.ok(); ++i) {
    Word word;
    word.box = r.rect();
    word.text = readable(r.text(kMaxWordText - page.wordText_));
    page.wordText_ += word.text.size();
    page.words_.push_back(std::move(word));
  }
  if (!r.done()) return notAPage;
  return page;
}

}  // namespace pavona::platform
