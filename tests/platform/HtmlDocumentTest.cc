// Pages that tried to crash, hang or exhaust the HTML engine, and ordinary pages beside them:
// every one comes back, the hostile ones failed and the ordinary ones shown.
#include <cstddef>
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

TEST(HtmlDocumentTest, HostilePagesFailAndOrdinaryOnesShow) {
  struct Case {
    const char* what;
    std::string html;
    bool shown;
  };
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
       "<style>" + repeated("p b i{color:red}", 1000) + "</style>" +
           repeated("<p><b><i>x</i></b></p>", 1000),
       false},
      {"too many elements", repeated("<b></b>", 70000), false},
      {"spanned cells within reason",
       "<table><tr><td colspan=3>一</td></tr><tr><td>a<td rowspan=2>b<td>c</table>", true},
      {"a span read as the most a cell spans", "<table><tr><td colspan=99999>宽</table>", true},
      {"lists and tables", "<ul><li>a<li>b</ul><table><tr><td>1<td>2<tr><td>3<td>4</table>", true},
      {"a long ordinary page", repeated("<p>一段文字 <b>粗体</b> <a href=#x>链接</a></p>", 300),
       true},
  };
  for (const Case& c : cases) {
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
}

TEST(HtmlDocumentTest, NestingIsEstimatedFromTheTagsAtMost) {
  struct Case {
    const char* html;
    int nesting;
  };
  for (const Case& c : {
           Case{"", 0},
           Case{"<br><img src=x><hr>text", 0},
           Case{"<b><i><u>x</u></i></b>", 3},
           Case{"<p>a<p>b<p>c", 1},
           Case{"<ul><li>a<li>b<ul><li>c</ul><li>d</ul>", 4},
           Case{"<table><tr><td>1<td>2<tr><td>3</table>", 3},
           Case{"<dl><dt>a<dd>b<dt>c</dl>", 2},
           Case{"<script><div><div></script><p>", 1},
           Case{"<!-- <div><div> --><p>", 1},
           Case{"<a title='<b><b>'>x</a>", 1},
           Case{"<DIV><Div></div></DIV><div>", 2},
           // An end tag inside a table cell does not close what lies outside it.
           Case{"<div><table><tr><td></div><div><table><tr><td></div>", 8},
           Case{"</b></i><p></x>", 1},
           // A picture's tags nest as written, whatever their names, unless closed by "/>";
           // an HTML tag in it closes it.
           Case{"<svg><tr><tr><tr><path/><path/>", 4},
           Case{"<svg><style><g><g></style>", 4},
           Case{"<svg><g><p>a<p>b", 2},
           Case{"<svg/><p>", 1},
           Case{"<math><mtext><p>a<p>b", 3},
       }) {
    EXPECT_EQ(HtmlPageLimits::estimatedNesting(c.html), c.nesting) << c.html;
  }
}

TEST(HtmlDocumentTest, TheLongestSelectorIsMeasuredInStyleElementsOnly) {
  struct Case {
    const char* html;
    std::size_t longest;
  };
  for (const Case& c : {
           Case{"<p>a b c {</p>", 0},
           Case{"<style>p{margin:0} h1 b{x:y}</style>", 5},
           Case{"<STYLE media=screen>@media (max-width:9px){ab{c:d}}</STYLE>", 22},
           Case{"<style>a{b:c;d:e} x y z {f:g}</style><style>q{}", 7},
           Case{"<style>a{background:url(data:;base64,AAAAAAAAAAAAAAAAA)}", 1},
       }) {
    EXPECT_EQ(HtmlPageLimits::longestSelector(c.html), c.longest) << c.html;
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
