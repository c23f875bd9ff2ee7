// Pages that tried to crash, hang or exhaust the HTML engine, and ordinary pages beside them:
// every one comes back, the hostile ones failed and the ordinary ones shown.
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AttributedString.h"
#include "platform/HtmlDocument.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Painter.h"

namespace pavona::platform {
namespace {

class NoPainter : public Painter {
 public:
  void fillRect(const Rect&, const Color&, double) override {}
  void strokeRect(const Rect&, const Color&, double, double) override {}
  void drawLine(Point, Point, const Color&, double) override {}
  void fillEllipse(const Rect&, const Color&) override {}
  void drawImage(const Image&, const Rect&, double) override {}
  void drawText(const AttributedString& text, const Rect&, const TextStyle&) override {
    painted += text.string();
  }
  std::string painted;
};

std::string repeated(const std::string& part, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += part;
  return all;
}

struct PageCase {
  const char* what;
  std::string html;
  bool shown;
};

// Read, laid out, painted and tapped as the web view does: failed pages show nothing.
void expectShownOrFailed(const PageCase& c) {
  SCOPED_TRACE(c.what);
  HtmlDocument page(c.html);
  const double height = page.layout(320, 480);
  NoPainter painter;
  page.draw(painter, {0, 0, 320, std::max(height, 480.0)});
  (void)page.linkAt({10, 10});
  EXPECT_EQ(page.failed(), !c.shown);
  if (c.shown) {
    EXPECT_GT(height, 0);
    EXPECT_FALSE(painter.painted.empty());
  } else {
    EXPECT_EQ(page.height(), 0);
    EXPECT_EQ(painter.painted, "");
  }
}

TEST(HtmlDocumentTest, HostilePagesFailAndOrdinaryOnesShow) {
  using Case = PageCase;
  const std::vector<Case> cases = {
      // An exception out of the engine's style sheet parser.
      {"media query cut short", "<style>@media({", false},
      // Each nested row lays the one inside out twice and more: 2.5 times longer per row.
      {"rows nested in a picture", "<svg>" + repeated("<tr>", 18), false},
      // Found by fuzzing: a picture's rows nest however the table rules would end them, and each
      // looks its style up through all those around it.
      {"a thousand rows nested in a picture", "<svg>" + repeated("<tr>", 1000), false},
      {"nested tables", repeated("<table><tr><td>x", 40), false},
      // Rows times spanned columns: gigabytes of grid.
      {"wide spanned cells", "<table><tr>" + repeated("<td colspan=99999>", 753), false},
      {"many rows under a wide one",
       "<table><tr>" + repeated("<td>", 2000) + repeated("<tr><td>", 2000) + "</table>", false},
      {"deep nesting", repeated("<div>", 100000), false},
      {"too large", "<p>" + std::string(HtmlPageLimits::kMaxBytes, 'a'), false},
      // Selectors of thousands of parts: quadratic in time and memory as the sheet is read.
      {"a long selector", "<style>" + repeated("a ", 20000) + "{color:red}</style><a>x</a>", false},
      {"nested negations",
       "<style>" + repeated(":not(", 5000) + "a" + repeated(")", 5000) + "{color:red}</style>",
       false},
      {"style rules on many elements",
       "<style>" + repeated("p b i{color:red}", 2000) + "</style>" +
           repeated("<p><b><i>x</i></b></p>", 1000),
       false},
      {"too many elements", repeated("<b></b>", 70000), false},
      // Pages a scan of the tags read otherwise than the engine's parser; each cost seconds.
      {"a selector around a quoted ;",
       "<style>" + repeated("a[title=\";\"] ", 12000) + "{color:red}</style><p>x</p>", false},
      {"a selector around comments",
       "<style>" + repeated("a /*;*/ ", 20000) + "{color:red}</style><p>x</p>", false},
      {"a quote in an attribute name", "<b x\">" + repeated("<div>", 5000) + "<i y=\">\">x", false},
      {"end tags that do not close the divs", repeated("<span><div></span>", 3000) + "x", false},
      {"divs in a noscript", "<noscript>" + repeated("<div>", 10000) + "x", false},
      // Costly inside the limits the scan had: cells a rowspan adds, text deep in spans, an
      // element of thousands of attributes, floats in floats, words by the hundred thousand.
      {"rows under cells of rowspan 1000", "<table>" + repeated("<tr><td rowspan=1000>x", 1000),
       false},
      {"rows under cells of the largest rowspan",
       "<table>" + repeated("<tr><td rowspan=2147483647>x", 3000), false},
      {"Chinese text in 255 spans", repeated("<span>", 255) + repeated("汉", 60000), false},
      {"one div of 20000 attributes",
       [] {
         std::string page = "<div";
         for (int i = 0; i < 20000; ++i) page += " a" + std::to_string(i) + "=1";
         return page + ">x</div>";
       }(),
       false},
      {"250 nested floats", repeated("<div style='float:left'>x", 250), false},
      {"130000 words", "<p>" + repeated("a ", 130000), false},
      {"600 floats side by side", repeated("<div style='float:left'>x</div>", 600), false},
      {"a comment between the parts of a rule", "<style>/" + repeated("/*x*/*", 2000) + "</style>",
       false},
      {"media blocks in media blocks",
       "<style>" + repeated("@media screen{", 20) + "a{color:red}</style><p>x</p>", false},
      {"a brace before the block, read to the end each time",
       "<style>" + repeated("a}", 20000) + "{color:red}</style><p>x</p>", false},
      {"spanned cells within reason",
       "<table><tr><td colspan=3>一</td></tr><tr><td>a<td rowspan=2>b<td>c</table>", true},
      {"a span read as the most a cell spans", "<table><tr><td colspan=99999>宽</table>", true},
      {"floats side by side", repeated("<div style='float:left'>浮动</div>", 100), true},
      {"lists and tables", "<ul><li>a<li>b</ul><table><tr><td>1<td>2<tr><td>3<td>4</table>", true},
      {"a long ordinary page", repeated("<p>一段文字 <b>粗体</b> <a href=#x>链接</a></p>", 300),
       true},
  };
  for (const Case& c : cases) expectShownOrFailed(c);
}

// Pages the fuzzer found (fuzz/README.md), as it found them.
TEST(HtmlDocumentTest, PagesTheFuzzerFoundComeBack) {
  struct Found {
    const char* file;
    bool shown;
  };
  const std::vector<Found> found = {
      // Tables inside tables around paragraphs of Chinese text and bad UTF-8: each table lays
      // out what it holds several times over, and the words inside were placed in lines half a
      // million times in each layout (seconds under the sanitizers, a quarter of one in the
      // page process).
      {"nested-tables-long-word-1.html", true},
      {"nested-tables-long-word-2.html", true},
      // A style sheet whose comment opens at its second character and never ends: the engine's
      // reader cut it to nothing and found it again, for ever.
      {"style-comment-left-open.html", false},
      // The measuring parse took a block of text the size of a node for one and read its
      // bytes as a node's kind: no kind at all (undefined behaviour).
      {"string-read-as-a-node.html", true},
  };
  for (const Found& f : found) {
    std::ifstream in(std::string(PAVONA_TEST_SOURCE_DIR) + "/fuzz_pages/" + f.file,
                     std::ios::binary);
    ASSERT_TRUE(in) << f.file;
    expectShownOrFailed({f.file, {std::istreambuf_iterator<char>(in), {}}, f.shown});
  }
}

// Each table lays its cells out several times over, and a table in a cell does so each time
// it is laid out: the words inside are placed a number of times that grows by a factor with
// every table around them. The layout work counts each placement, so that however deep (up to
// the limit of tables in tables) and however much text, the page is shown or refused within
// the budget, and a page refused at one depth is refused at every depth beyond.
TEST(HtmlDocumentTest, TextInNestedTablesIsBoundedByTheLayoutWork) {
  struct Text {
    const char* what;
    std::string words;
    const char* cellsBefore;  // cells beside the one holding the next table
    bool refusedAtTheLimit;
  };
  const std::vector<Text> texts = {
      {"a word", "x", "", false},
      {"a word beside cells", "x", "<td>a", false},
      {"a long word", std::string(2000, 'x'), "<td>a", false},
      // Each character is a word of its own.
      {"Chinese text", repeated("汉", 1000), "", true},
      {"Chinese text beside cells", repeated("汉", 1000), "<td>a", true},
  };
  for (const Text& t : texts) {
    int firstRefused = 0;  // the depth from which the page is refused
    for (int depth = 1; depth <= HtmlPageLimits::kMaxTableNesting + 1; ++depth) {
      const std::string html =
          repeated(std::string("<table><tr>") + t.cellsBefore + "<td>", depth) + t.words;
      SCOPED_TRACE(std::string(t.what) + " in " + std::to_string(depth) + " tables");
      HtmlDocument page(html);
      (void)page.layout(320, 480);
      NoPainter painter;
      page.draw(painter, {0, 0, 320, 480});
      if (firstRefused > 0 || depth > HtmlPageLimits::kMaxTableNesting) {
        EXPECT_TRUE(page.failed());
      }
      if (page.failed() && firstRefused == 0) firstRefused = depth;
      // A few tables around the text are an ordinary page.
      if (depth <= 3) {
        EXPECT_FALSE(page.failed());
      }
    }
    // Hundreds of words in tables eight deep would be placed millions of times.
    EXPECT_EQ(firstRefused > 0 && firstRefused <= HtmlPageLimits::kMaxTableNesting,
              t.refusedAtTheLimit)
        << t.what;
  }
}

// The page is read with the engine's own parser: what counts is the tree it builds, however the
// tags are written.
TEST(HtmlDocumentTest, LimitsAreCountedOnTheTreeTheParserBuilds) {
  struct Case {
    const char* what;
    std::string html;
    bool refused;
  };
  const std::string deepest = repeated("<div>", HtmlPageLimits::kMaxNesting - 2);
  auto attributes = [](std::size_t count) {
    std::string page = "<div";
    for (std::size_t i = 0; i < count; ++i) page += " a" + std::to_string(i) + "=1";
    return page + ">x</div>";
  };
  const std::vector<Case> cases = {
      {"html, body and divs up to the limit", deepest + "x", false},
      {"one div more", deepest + "<div>x", true},
      {"end tags close what is open", repeated("<div>x</div>", 20000), false},
      {"the paragraphs a p ends", repeated("<p>a", 20000), false},
      {"tags in a comment", "<!--" + repeated("<div>", 20000) + "-->", false},
      {"tags in a script", "<script>" + repeated("<div>", 20000) + "</script>", false},
      {"tags in an attribute value", "<a title='" + repeated("<div>", 20000) + "'>x</a>", false},
      {"tags in a textarea", "<textarea>" + repeated("<div>", 20000) + "</textarea>", false},
      {"an end tag the parser ignores", repeated("<span><div></span>", 300), true},
      {"a picture's tags nest as written", "<svg>" + repeated("<tr>", 300), true},
      {"formatting tags reopened after each paragraph",
       repeated("<b>", 3) + repeated("<p>x</p>", 300), false},
      {"a NUL ends the page for the engine", "x" + std::string(1, '\0') + repeated("<div>", 300),
       false},
      {"the words of a page of text", "<p>" + repeated("ab ", 40000), false},
      {"more words than elements", "<p>" + repeated("a ", HtmlPageLimits::kMaxElements / 2 + 1000),
       true},
      {"attributes of one element up to the limit",
       attributes(HtmlPageLimits::kMaxElementAttributes), false},
      {"one more", attributes(HtmlPageLimits::kMaxElementAttributes + 1), true},
      {"cells within the limit", "<table>" + repeated("<tr>" + repeated("<td>x", 100), 100), false},
      {"cells a rowspan adds", "<table>" + repeated("<tr><td rowspan=1000>x", 500), true},
      // Ordinary pages at the size limit.
      {"a table of 20 columns",
       "<table>" + repeated("<tr>" + repeated("<td>单元</td>", 20) + "</tr>", 840) + "</table>",
       false},
      {"code in a pre", "<pre>" + repeated("if a < b then c\n", 16000), false},
      {"a sheet of rules on paragraphs",
       [] {
         std::string sheet;
         for (int i = 0; i < 100; ++i)
           sheet += ".c" + std::to_string(i) + " p b{color:#" + std::to_string(100 + i) + "}";
         return "<style>" + sheet + "</style>" +
                repeated("<div class=c7><p>一段 <b>粗体</b> text</p></div>", 5000);
       }(),
       false},
      {"rules tried on elements within the budget",
       "<style>" + repeated("p b{color:red}", 100) + "</style>" + repeated("<p><b>x</b></p>", 1000),
       false},
      {"rules tried on elements past it",
       "<style>" + repeated("p b{color:red}", 3000) + "</style>" +
           repeated("<p><b>x</b></p>", 1000),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HtmlPageLimits::refusal(c.html).has_value(), c.refused)
        << HtmlPageLimits::refusal(c.html).value_or("");
  }
}

// Style sheets as the engine's reader cuts them: comments out first, then each rule from where
// the last ended to the next "{", quotes or not.
TEST(HtmlDocumentTest, StyleSheetsAreMeasuredAsTheEngineReadsThem) {
  struct Case {
    const char* what;
    std::string css;
    bool refused;
  };
  const std::string longest(HtmlPageLimits::kMaxSelectorBytes, 'a');
  const std::vector<Case> cases = {
      {"an ordinary sheet", "p{margin:0} h1 b, h2 b{font-weight:bold} /* note */ a{}", false},
      {"a selector at the limit", longest + "{}", false},
      {"a selector past it", longest + "a{}", true},
      {"a ; in quotes is part of the selector", repeated("a[title=\";\"] ", 200) + "{}", true},
      {"comments by the thousand",
       repeated("a /*;*/ ", HtmlPageLimits::kMaxStyleComments + 1) + "{}", true},
      {"a } before its {", repeated("a}", 50000) + "{}", true},
      {"comments the cuts bring together",
       "/" + repeated("/*x*/*", HtmlPageLimits::kMaxStyleComments + 10) + "*/", true},
      {"rules by the thousand", repeated("a{}", HtmlPageLimits::kMaxStyleRules + 1), true},
      {"a media block", "@media screen and (max-width:400px){p{margin:0}}", false},
      {"media blocks nested",
       repeated("@media screen{", HtmlPageLimits::kMaxStyleNesting + 1) + "a{}", true},
      {"a declaration left open", "a{color:red", false},
      // A comment never closed is cut with all after it, but one at the first character loses
      // its "/" only, and one at the second is cut to nothing and found again without end.
      {"a comment left open", "ab/*x", false},
      {"a comment left open at the start", "/*x", false},
      {"a comment left open at the second character", "p/*x", true},
      {"one after a space", " /*x", true},
      {"one a closed comment brings there", "/**/p/*x", true},
      {"one the start's lost / brings there", "/*/*x", true},
      {"an at-rule cut short", "@media({", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HtmlPageLimits::styleRefusal(c.css).has_value(), c.refused)
        << HtmlPageLimits::styleRefusal(c.css).value_or("");
  }
}

// Whatever stands before a comment left open, the engine reads the sheet to its end: pages it
// could not are refused, the others shown.
TEST(HtmlDocumentTest, CommentsLeftOpenNeverHangTheStyleReader) {
  const std::vector<std::string> before = {"",      " ",      "p",    "ab",      "a b",   "/**/",
                                           "/**/p", "/**/ab", "/*/*", "/*p",     "//*",   "p//*",
                                           "/",     "*",      "p{}",  "p{}/**/", "/*/**/"};
  for (const std::string& head : before) {
    const std::string css = head + "/*x";
    SCOPED_TRACE(css);
    expectShownOrFailed({"a comment left open", "<style>" + css + "</style><p>x</p>",
                         !HtmlPageLimits::styleRefusal(css).has_value()});
  }
}

TEST(HtmlDocumentTest, TableGridsCountTheCellsSpansAdd) {
  struct Cell {
    int colspan, rowspan;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<Cell>> rows;
    std::size_t cells;
  };
  const std::vector<Case> cases = {
      {"two by two", {{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}}, 4},
      {"a colspan", {{{3, 1}}, {{1, 1}}}, 6},
      {"a rowspan pushes the row below", {{{1, 2}, {1, 1}}, {{1, 1}, {1, 1}}}, 6},
      {"a rowspan past the last row", {{{1, 5}}, {{1, 1}}}, 4},
      {"rowspans on every row", {{{1, 9}}, {{1, 9}}, {{1, 9}}}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HtmlTableGrid grid;
    for (const auto& row : c.rows) {
      grid.row();
      for (const Cell& cell : row) grid.cell(cell.colspan, cell.rowspan);
    }
    EXPECT_EQ(grid.cells(), c.cells);
  }
}

TEST(HtmlDocumentTest, SpansAreWholeNumbersWithinTheLimit) {
  struct Case {
    const char* value;
    int span;
  };
  for (const Case& c : {Case{"3", 3}, Case{" 7x", 7}, Case{"+2", 2}, Case{"0", 1}, Case{"-2", 1},
                        Case{"abc", 1}, Case{"", 1}, Case{"1000", 1000}, Case{"99999", 1000},
                        Case{"99999999999999999999999", 1000}}) {
    EXPECT_EQ(HtmlPageLimits::span(c.value), c.span) << c.value;
  }
}

}  // namespace
}  // namespace pavona::platform
