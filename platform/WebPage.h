#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/Painter.h"

namespace pavona::platform {

/// A web page as it shows at one width: what painting it draws, the boxes of its links, its
/// title and height. The page process (pavona-page) lays a page out and paints it into one of
/// these, which it hands back as bytes; the web view shows it by drawing again what was drawn,
/// and finds a tapped link among the boxes, so that no page's own work runs in the program
/// that shows it. Coordinates are the page's own, in points.
class WebPage {
 public:
  /// What may be drawn within one screen of the page (a window as high as the viewport): each
  /// time the view is painted it draws one or two such windows, at the screen's scale.
  static constexpr std::size_t kMaxScreenDrawings = 8000;
  static constexpr std::size_t kMaxScreenText = 64 * 1024;  // bytes of text
  static constexpr double kMaxScreenArea = 24;              // filled, in viewports
  /// Drawings, runs of text, bytes of text and link boxes of a whole page.
  static constexpr std::size_t kMaxDrawings = 400000;
  static constexpr std::size_t kMaxRuns = kMaxDrawings;
  static constexpr std::size_t kMaxText = 16u << 20;
  static constexpr std::size_t kMaxLinkBoxes = 400000;

  /// A painter that records what is drawn with it into `page`.
  class Recorder;

  /// What the page process is asked: a page (UTF-8) to lay out `width` points wide, for a
  /// viewport `viewport` high.
  struct Request {
    std::string html;
    double width = 0;
    double viewport = 0;
    std::string encode() const;
    static std::optional<Request> decode(std::string_view bytes);
  };
  /// The page process's reply when it cannot show a page, saying why.
  static std::string encodeFailure(std::string_view why);
  /// A reply read: the page, or why there is none (a reply that is neither says so).
  static std::variant<WebPage, std::string> decodeReply(std::string_view bytes);

  double width() const { return width_; }
  double viewport() const { return viewport_; }
  double height() const { return height_; }
  const std::string& title() const { return title_; }
  /// Draws what shows of the page within `visible` (page coordinates).
  void draw(Painter& painter, const Rect& visible) const;
  /// The target ("href", as written) of the link under `point`, if there is one: of two
  /// links whose boxes hold it, the later in the page.
  std::optional<std::string> linkAt(Point point) const;

  /// Nothing when every screen of the page can be drawn within the bounds above, else why not.
  std::optional<std::string> refusal() const;

  void setSize(double width, double viewport, double height);
  void setTitle(std::string title) { title_ = std::move(title); }
  /// A link to `href` covering `box`; boxes of one link are added one after another.
  void addLinkBox(const std::string& href, const Rect& box);

  std::string encode() const;
  /// Nothing for bytes that are not a page within the bounds above.
  static std::optional<WebPage> decode(std::string_view bytes);

 private:
  enum class Kind : std::uint8_t { Fill, Stroke, Ellipse, Text };
  struct ShapeLook {
    Color color;
    double lineWidth = 0;
    double cornerRadius = 0;
  };
  /// What a run of text sets for itself (TextRun without its text).
  struct RunLook {
    std::optional<Font> font;
    std::optional<Color> color;
    bool underline = false;
    bool sameAs(const TextRun& run) const {
      return font == run.font && color == run.color && underline == run.underline;
    }
  };
  /// Text `size` bytes from `start` of the page's text, drawn with `look` of the run looks.
  struct Run {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t look = 0;
  };
  // A page of thousands of words holds a handful of looks: each drawing names its look by
  // number (a shape's among the shape looks, a text's among the text styles) and its text by
  // runs of the page's one text, instead of carrying a copy of each.
  struct Drawing {
    Rect rect;
    std::uint32_t look = 0;
    std::uint32_t firstRun = 0;  // text: its runs, one after another
    std::uint32_t runCount = 0;
    Kind kind = Kind::Fill;
  };
  struct Link {
    std::string href;
    std::vector<Rect> boxes;
  };
  void addShape(Kind kind, const Rect& rect, const ShapeLook& look);
  void addText(const AttributedString& text, const Rect& rect, const TextStyle& style);
  // The number of the look `key` (its bytes) names among `count` looks, a new one when unseen.
  std::uint32_t lookNumber(std::string key, std::size_t count, bool& added);
  std::size_t textSize(const Drawing& drawing) const;

  double width_ = 0;
  double viewport_ = 0;
  double height_ = 0;
  std::string title_;
  // Grown a word at a time to hundreds of thousands: kept where they were made, not moved and
  // doubled into fresh memory as they grow.
  std::deque<Drawing> drawings_;
  std::vector<ShapeLook> shapeLooks_;
  std::vector<TextStyle> textStyles_;
  std::vector<RunLook> runLooks_;
  std::deque<Run> runs_;
  std::string text_;
  std::vector<Link> links_;
  std::size_t linkBoxes_ = 0;
  // While recording: each look's number by its bytes, so that a look is kept once.
  std::unordered_map<std::string, std::uint32_t> lookNumbers_;
  std::uint32_t lastStyle_ = 0;
  std::uint32_t lastRunLook_ = 0;
  bool overflowed_ = false;  // more was painted than a page may hold
};

class WebPage::Recorder final : public Painter {
 public:
  explicit Recorder(WebPage& page) : page_(&page) {}
  void fillRect(const Rect& rect, const Color& color, double cornerRadius) override;
  void strokeRect(const Rect& rect, const Color& color, double lineWidth,
                  double cornerRadius) override;
  void fillEllipse(const Rect& rect, const Color& color) override;
  void drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) override;
  // A page is painted with none of these.
  void drawLine(Point, Point, const Color&, double) override {}
  void drawImage(const Image&, const Rect&, double) override {}

 private:
  WebPage* page_;
};

}  // namespace pavona::platform
