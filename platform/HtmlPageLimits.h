#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace litehtml {
class element;
}

namespace pavona::platform {

/// What one page may cost the HTML engine. A hostile page (one deep enough to make the parser
/// quadratic, a table of millions of spanned cells, nested tables that lay each other out
/// exponentially often) goes over a limit and fails to load instead of hanging the program or
/// exhausting its memory. Every limit is far above what an ordinary page needs.
struct HtmlPageLimits {
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  /// What stands before a block in a style sheet (selectors): the engine's cost grows with
  /// the square of one selector's length.
  static constexpr std::size_t kMaxSelectorBytes = 2048;
  /// Elements inside each other; the parser's cost grows with the square of it.
  static constexpr int kMaxNesting = 256;
  /// Elements, each word of text included (a Chinese character is a word).
  static constexpr std::size_t kMaxElements = 100000;
  /// Tables inside tables: each one lays out what it holds several times over.
  static constexpr int kMaxTableNesting = 8;
  /// Columns or rows one cell may span; more is read as this many.
  static constexpr int kMaxSpan = 1000;
  /// Cells of every table's grid together (rows times columns, spanned ones included).
  static constexpr std::size_t kMaxTableCells = 200000;
  /// Element layouts, selector matches and text measures for one layout of the page.
  static constexpr std::size_t kMaxWork = 1000000;

  /// How deep the page's elements may nest at most, from its tags alone: an upper estimate
  /// that keeps a page the parser would choke on away from it (an end tag closes only what a
  /// table cell or the like does not shut off).
  static int estimatedNesting(std::string_view html);
  /// The longest selector list (what stands before a `{`) in the page's style elements.
  static std::size_t longestSelector(std::string_view html);
  /// Throws HtmlPageOverLimit when the parsed tree under `root` (the boxes the engine added
  /// around table parts included) nests too deep, has too many elements, tables in tables or
  /// table cells.
  static void checkTree(const litehtml::element& root);
  /// A span attribute's value as the engine should read it: a whole number within 1 and
  /// kMaxSpan.
  static int span(const char* value);
};

/// Thrown from the engine's callbacks to stop a page that went over a limit.
class HtmlPageOverLimit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The work a page has left; spending past it throws HtmlPageOverLimit.
class HtmlWorkBudget {
 public:
  void refill() { left_ = HtmlPageLimits::kMaxWork; }
  void spend() {
    if (left_ == 0) throw HtmlPageOverLimit("the page takes too long to lay out");
    --left_;
  }

 private:
  std::size_t left_ = HtmlPageLimits::kMaxWork;
};

}  // namespace pavona::platform
