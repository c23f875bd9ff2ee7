#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace litehtml {
class element;
}

namespace pavona::platform {

/// What one page may cost the HTML engine. A hostile page (one deep enough to make the parser
/// quadratic, a table of millions of spanned cells, nested tables that lay each other out
/// exponentially often, a style sheet of selectors thousands of parts long) goes over a limit
/// and fails to load at once, saying why, instead of running until the page process's bounds
/// end it: those bounds, not these counts, hold whatever the engine does. Every limit is above
/// what an ordinary page up to the size limit needs. The counts are taken on what the engine
/// itself reads: the tree its own parser builds, the style sheets as its reader cuts them.
struct HtmlPageLimits {
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  /// Reading the page with the engine's parser, before the engine is given it: processor
  /// time (a last resort: the counts below stop a costly page first) and memory (the parser
  /// records an error for each bad tag with the tags then open).
  static constexpr double kMaxParseSeconds = 1.0;
  static constexpr std::size_t kMaxParseBytes = 128u << 20;
  /// Elements inside each other; the parser's cost grows with the square of it.
  static constexpr int kMaxNesting = 256;
  /// Elements, each word and space of text included (a Chinese character is a word): a page
  /// of code in a `pre` at the size limit makes some 230,000.
  static constexpr std::size_t kMaxElements = 250000;
  /// Attributes of all elements, and of one: the parser compares each with those before it.
  static constexpr std::size_t kMaxAttributes = 50000;
  static constexpr std::size_t kMaxElementAttributes = 1000;
  /// Calls the parser makes for memory between two nodes (for a tag's attributes, for the
  /// errors it records): four or so an attribute, one an error (each "<" of code in a `pre`
  /// is one).
  static constexpr std::size_t kMaxParseCallsPerNode = 64 * kMaxElementAttributes;
  /// Words and spaces times the elements around each: every one of them looks its inherited
  /// style up through all of those as it is laid out and painted.
  static constexpr std::size_t kMaxInlineWork = 2000000;
  /// Tables inside tables: each one lays out what it holds several times over.
  static constexpr int kMaxTableNesting = 8;
  /// Columns or rows one cell may span; more is read as this many.
  static constexpr int kMaxSpan = 1000;
  /// Cells of every table's grid together (rows times columns, those spans add included).
  static constexpr std::size_t kMaxTableCells = 200000;
  /// What stands before a block in a style sheet (selectors): the engine's cost grows with
  /// the square of one selector's length.
  static constexpr std::size_t kMaxSelectorBytes = 512;
  /// Comments in the style sheets: the reader cuts each out of the whole text that follows.
  static constexpr std::size_t kMaxStyleComments = 1000;
  /// Selectors of all style rules: each is tried on every element.
  static constexpr std::size_t kMaxStyleRules = 10000;
  /// Text the style reader goes through, rules read twice over included.
  static constexpr std::size_t kMaxStyleRead = 1u << 20;
  /// Blocks of at-rules (media queries) inside each other: each level is read again.
  static constexpr int kMaxStyleNesting = 8;
  /// Work for one layout or painting of the page: each element laid out, each word or box
  /// placed in its container's lines (again each time a table around it lays its cells out
  /// anew), each text measured, each part painted. One layout of a page takes a unit or so an
  /// element, a table's cells a few: a table of 5,000 rows of `pre` cells at the size limit
  /// needs less than 500,000.
  static constexpr std::size_t kMaxWork = 600000;
  /// Selector matches for the whole page: every rule on every element, counted before the
  /// engine reads the page: a table of 20 columns at the size limit tries the default sheet's
  /// 85 rules on 17,000 cells (1.5 million), a page of 15,000 tags under a sheet of 100 rules
  /// tries 185 on each (2.8 million).
  static constexpr std::size_t kMaxMatches = 4000000;
  /// Floating boxes: each is placed against all those before it.
  static constexpr std::size_t kMaxFloats = 500;

  /// Nothing when the page is within the limits, else why not. The page is read with the
  /// engine's own parser under bounds that stop it early (HtmlBoundedParse), and its tree
  /// counted as the engine will build its elements; `baseSheet` is the style sheet every page
  /// starts from, whose rules are tried on every element too.
  static std::optional<std::string> refusal(std::string_view html, std::string_view baseSheet = {});
  /// Nothing when the style sheet is within the limits, else why not: measured as the
  /// engine's reader cuts it (comments out first, then rules at their braces).
  static std::optional<std::string> styleRefusal(std::string_view css);
  /// Throws HtmlPageOverLimit when the engine's tree under `root` (the boxes it added around
  /// table parts included) nests too deep, has too many elements, floats, tables in tables or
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
  /// Selector matches, for the page's whole life: its styles are applied once.
  void match() {
    if (matchesLeft_ == 0) throw HtmlPageOverLimit("the page's style rules take too long");
    --matchesLeft_;
  }

 private:
  std::size_t left_ = HtmlPageLimits::kMaxWork;
  // Counted up front as rules times elements; a rule of several parts also tries the
  // ancestors of the elements its last part matches.
  std::size_t matchesLeft_ = 4 * HtmlPageLimits::kMaxMatches;
};

/// The grid of one table as the engine builds it: a cell goes to the first column of its row
/// that no cell above spans into, and the grid is as wide as its widest row.
class HtmlTableGrid {
 public:
  void row();
  void cell(int colspan, int rowspan);
  /// Rows times columns.
  std::size_t cells() const { return rows_ * widest_; }

 private:
  std::size_t rows_ = 0;
  std::size_t column_ = 0;
  std::size_t widest_ = 0;
  std::vector<std::size_t> spannedUntil_;  // per column: the first row no cell above covers
};

}  // namespace pavona::platform
