#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace pavona::platform {

class Painter;

/// A band of a web page as it shows at one width and scale: its pixels, the boxes of the links
/// and the words within it, the page's title and height. The page process (pavona-page) lays
/// the page out and paints the band into pixels; the web view copies them onto the screen and
/// finds a tapped link among the boxes, so that no page's own work runs in the program that
/// shows it, and what showing a page costs there depends on the screen alone. Coordinates are
/// the page's own, in points.
///
/// A band reaches half a screen above the top of what shows and one and a half below, at most
/// two screens of pixels, each screen at most kMaxScreenPixels; the reply carrying it is at
/// most one screen of raw pixels (compressed; a band that does not compress into it is cut to
/// the screen itself) and some room for the links, words and title.
class WebPage {
 public:
  static constexpr double kMaxScreenPixels = 6e6;
  static constexpr double kBandScreens = 2;
  /// Points: no page is taller (nor any coordinate of one larger).
  static constexpr double kMaxHeight = 1e8;
  /// Within one band.
  static constexpr std::size_t kMaxLinkBoxes = 2000;
  static constexpr std::size_t kMaxWords = 4000;
  /// Bytes: of one link's target, of all the words of a band, of a title.
  static constexpr std::size_t kMaxHref = 2048;
  static constexpr std::size_t kMaxWordText = 32 * 1024;
  static constexpr std::size_t kMaxTitle = 256;

  /// What the page process is asked: a page (UTF-8) laid out `width` points wide for a
  /// viewport `viewport` high, painted at `scale` pixels a point around a screen whose top
  /// lies at `top`.
  struct Request {
    std::string html;
    double width = 0;
    double viewport = 0;
    double scale = 1;
    double top = 0;
    std::string encode() const;
    static std::optional<Request> decode(std::string_view bytes);
    /// Whether its sizes are within reach (each screen within kMaxScreenPixels).
    bool sound() const;
    /// Pixels across and down one screen.
    int pixelWidth() const;
    int screenPixelHeight() const;
    /// The largest reply to it that is read.
    std::size_t maxReply() const;
  };
  WebPage() = default;
  /// Its pixels' memory serves the next band read.
  ~WebPage();
  WebPage(WebPage&&) = default;
  WebPage& operator=(WebPage&&) = default;
  WebPage(const WebPage&) = default;
  WebPage& operator=(const WebPage&) = default;

  /// A word drawn in the band: what a screen reader reads.
  struct Word {
    Rect box;
    std::string text;
  };

  /// Why a reply read is no band: it is neither a band nor why not (a process that says so
  /// is not trusted again).
  static constexpr const char* kNotAPage = "the page process answered what is not a page";
  /// The page process's reply when it cannot show a page, saying why.
  static std::string encodeFailure(std::string_view why);
  /// A reply to `asked` read: the band, or why there is none (a reply that is neither, or a
  /// band other than asked for, says so).
  static std::variant<WebPage, std::string> decodeReply(std::string_view bytes,
                                                        const Request& asked);

  double width() const { return width_; }
  double viewport() const { return viewport_; }
  double scale() const { return scale_; }
  /// The whole page's height.
  double height() const { return height_; }
  /// Where the band painted lies.
  double top() const { return top_; }
  double bottom() const { return top_ + pixels_.height / scale_; }
  const std::string& title() const { return title_; }
  /// All of the band's pixels (a copy, unpacked: for tests and readers).
  Bitmap pixels() const;
  const std::vector<Word>& words() const { return words_; }
  /// Whether the band holds all of `visible` that lies on the page.
  bool covers(const Rect& visible) const;
  /// Copies what shows of the band within `visible` (page coordinates): a band read from a
  /// reply is kept packed and only the rows that show are unpacked, once while they show.
  void draw(Painter& painter, const Rect& visible) const;
  /// The target ("href", as written) of the link under `point`, within the band: of two links
  /// whose boxes hold it, the later in the page.
  std::optional<std::string> linkAt(Point point) const;

  // The page process's side.
  /// Pixels a band that went left behind (none when none went): their memory serves the next
  /// band painted instead of new memory mapped, touched and cleared by the system for each.
  static Bitmap spareBand();
  void setSize(double width, double viewport, double scale, double height);
  void setBand(double top, Bitmap pixels);
  /// Cut to kMaxTitle bytes, at a character's start. Control characters in a title or a word
  /// become spaces, here and where a reply is read.
  void setTitle(std::string_view title);
  /// A link to `href` covering `box`; boxes beyond the band or the bounds are left out.
  void addLinkBox(const std::string& href, const Rect& box);
  void addWord(const Rect& box, std::string_view text);
  /// The reply's bytes (the pixels packed as runs, compressed); empty when they would pass
  /// `most`.
  std::string encode(std::size_t most) const;

 private:
  struct Link {
    std::string href;
    std::vector<Rect> boxes;
  };
  double width_ = 0;
  double viewport_ = 0;
  double scale_ = 1;
  double height_ = 0;
  double top_ = 0;
  std::string title_;
  Bitmap pixels_;         // the page process's; a band read has its size alone
  std::string runs_;      // a band read: its pixels as runs
  mutable Bitmap shown_;  // the rows of it last drawn
  mutable int shownFrom_ = -1;
  mutable int shownTo_ = -1;
  std::vector<Link> links_;
  std::size_t linkBoxes_ = 0;
  std::vector<Word> words_;
  std::size_t wordText_ = 0;
};

}  // namespace pavona::platform
