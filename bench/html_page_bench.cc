// Prints what hostile and ordinary web pages cost the kit's HTML document: for each page at
// growing sizes up to the size limit, the milliseconds to read it, lay it out at two widths and
// paint it (or to refuse it), the peak memory of doing so, and whether it shows. A hostile page
// must be refused or shown within a second and 300 MB; the ordinary pages must show. Given
// files (a fuzzer's finds), it prints the same for each of them instead.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/ChildMeasure.h"
#include "platform/AttributedString.h"
#include "platform/HtmlDocument.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Log.h"
#include "platform/Painter.h"

namespace {

using namespace pavona::platform;

// Paints nowhere; what it is given is still made.
class NoPainter : public Painter {
 public:
  void fillRect(const Rect&, const Color&, double) override {}
  void strokeRect(const Rect&, const Color&, double, double) override {}
  void drawLine(Point, Point, const Color&, double) override {}
  void fillEllipse(const Rect&, const Color&) override {}
  void drawImage(const Image&, const Rect&, double) override {}
  void drawText(const AttributedString&, const Rect&, const TextStyle&) override {}
};

std::string repeated(const std::string& part, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += part;
  return all;
}

// A page built around a part repeated `n` times.
struct Page {
  const char* what;
  std::function<std::string(std::size_t n)> make;
  bool ordinary = false;
};

// Shows the page as the web view does: read, laid out at a phone's two widths, painted.
int show(const std::string& html) {
  HtmlDocument document(html);
  for (double width : {375.0, 667.0}) {
    const double height = document.layout(width, 667);
    NoPainter painter;
    document.draw(painter, {0, 0, width, height});
  }
  return document.failed() ? 0 : 1;
}

void printFigures(const char* what, std::size_t bytes, const pavona::bench::ChildFigures& figures,
                  bool ordinary) {
  std::printf("%-30s %9zu %9.1f %9.1f %8ld  %s%s\n", what, bytes, figures.milliseconds,
              figures.cpuMilliseconds, figures.peakMegabytes,
              figures.result < 0 ? "crashed"
              : figures.result   ? "yes"
                                 : "no",
              ordinary && figures.result != 1 ? "  <- an ordinary page" : "");
}

}  // namespace

int main(int argc, char** argv) {
  Log::setMinimumLevel(LogLevel::Error);
  if (argc > 1) {
    (void)show("<p>预热 warm</p>");
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::string html{std::istreambuf_iterator<char>(in), {}};
      printFigures(argv[i], html.size(), pavona::bench::measureInChild([&] {
                     return std::function<int()>([&html] { return show(html); });
                   }),
                   false);
    }
    return 0;
  }
  const std::string cjk = "汉";
  const std::vector<Page> pages = {
      // Hostile: each read differently by a scan than by the engine, or costly inside the limits.
      {"selector around a quoted ;",
       [](std::size_t n) {
         return "<style>" + repeated("a[title=\";\"] ", n) + "{color:red}</style><p>x</p>";
       }},
      {"selector around a comment",
       [](std::size_t n) {
         return "<style>" + repeated("a /*;*/ ", n) + "{color:red}</style><p>x</p>";
       }},
      {"quote in an attribute name",
       [](std::size_t n) { return "<b x\">" + repeated("<div>", n) + "<i y=\">\">x"; }},
      {"end tags through divs",
       [](std::size_t n) { return repeated("<span><div></span>", n) + "x"; }},
      {"divs in noscript", [](std::size_t n) { return "<noscript>" + repeated("<div>", n) + "x"; }},
      {"rows of rowspan=1000",
       [](std::size_t n) { return "<table>" + repeated("<tr><td rowspan=1000>x", n); }},
      {"rows of rowspan=2147483647",
       [](std::size_t n) { return "<table>" + repeated("<tr><td rowspan=2147483647>x", n); }},
      {"255 spans around CJK text",
       [&cjk](std::size_t n) { return repeated("<span>", 255) + repeated(cjk, n); }},
      {"one div of many attributes",
       [](std::size_t n) {
         std::string page = "<div";
         for (std::size_t i = 0; i < n; ++i) page += " a" + std::to_string(i) + "=1";
         return page + ">x</div>";
       }},
      {"nested floats", [](std::size_t n) { return repeated("<div style='float:left'>x", n); }},
      {"nested inline blocks",
       [](std::size_t n) { return repeated("<span style='display:inline-block'>x", n); }},
      {"words", [](std::size_t n) { return "<p>" + repeated("ab ", n); }},
      {"line breaks", [](std::size_t n) { return repeated("<br>", n); }},
      {"nested divs", [](std::size_t n) { return repeated("<div>", n); }},
      {"nested tables", [](std::size_t n) { return repeated("<table><tr><td>x", n); }},
      {"CJK text in 8 nested tables",
       [&cjk](std::size_t n) { return repeated("<table><tr><td>a<td>", 8) + repeated(cjk, n); }},
      {"cells spanning 99999",
       [](std::size_t n) { return "<table><tr>" + repeated("<td colspan=99999>", n); }},
      {"rows under a wide row",
       [](std::size_t n) {
         return "<table><tr>" + repeated("<td>", n) + repeated("<tr><td>", n) + "</table>";
       }},
      {"rows nested in a picture", [](std::size_t n) { return "<svg>" + repeated("<tr>", n); }},
      {"selector of many parts",
       [](std::size_t n) { return "<style>" + repeated("a ", n) + "{color:red}</style><a>x</a>"; }},
      {"nested negations",
       [](std::size_t n) {
         return "<style>" + repeated(":not(", n) + "a" + repeated(")", n) + "{color:red}</style>";
       }},
      {"style rules on many elements",
       [](std::size_t n) {
         return "<style>" + repeated("p b i{color:red}", n) + "</style>" +
                repeated("<p><b><i>x</i></b></p>", n);
       }},
      {"nested media blocks",
       [](std::size_t n) { return "<style>" + repeated("@media screen{", n) + "a{color:red}"; }},
      {"nested formatting",
       [](std::size_t n) {
         std::string page;
         for (std::size_t i = 0; i < n; ++i) page += "<b id=" + std::to_string(i) + ">";
         return page + repeated("<p>x</p>", n);
       }},
      // Ordinary: a long page of text, floats among text, many rules, tables; the largest sizes of
      // the last three go past the counts of floats, rule matches or layout work.
      {"paragraphs of text",
       [](std::size_t n) { return repeated("<p>一段文字 <b>粗体</b> some words here</p>", n); },
       true},
      {"text of Chinese and words",
       [](std::size_t n) { return "<p>" + repeated("汉字 words ", n); }, true},
      {"floats side by side",
       [](std::size_t n) {
         return repeated("<div style='float:left;width:60px'><p>浮动 box</p></div><p>" +
                             repeated("一段文字 some words here, ", 40) + "</p>",
                         n);
       },
       true},
      {"rules on a page",
       [](std::size_t n) {
         std::string sheet;
         for (std::size_t i = 0; i < 100; ++i)
           sheet += ".c" + std::to_string(i) + " p b{color:#" + std::to_string(100 + i) + "}";
         return "<style>" + sheet + "</style>" +
                repeated("<div class=c7><p>一段 <b>粗体</b> text</p></div>", n);
       },
       true},
      {"a table of 20 columns",
       [](std::size_t n) {
         return "<table>" + repeated("<tr>" + repeated("<td>单元</td>", 20) + "</tr>", n) +
                "</table>";
       },
       true},
  };
  (void)show("<p>预热 warm</p>");  // fonts are set up once, before the children fork
  std::printf("%-30s %9s %9s %9s %8s  %s\n", "page", "bytes", "ms", "cpu ms", "peak MB", "shown");
  for (const Page& page : pages) {
    const std::size_t unit = std::max<std::size_t>(page.make(2).size() - page.make(1).size(), 1);
    for (std::size_t bytes = 1024; bytes <= HtmlPageLimits::kMaxBytes; bytes *= 4) {
      std::size_t n = std::max<std::size_t>(bytes / unit, 1);
      while (n > 1 && page.make(n).size() > HtmlPageLimits::kMaxBytes) n = n * 9 / 10;
      const auto figures = pavona::bench::measureInChild([&] {
        std::string html = page.make(n);
        return std::function<int()>([html] { return show(html); });
      });
      printFigures(page.what, page.make(n).size(), figures, page.ordinary);
    }
  }
}
