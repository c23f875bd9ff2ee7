// Prints what hostile and ordinary web pages cost the keyboard's process: for each page at
// growing sizes up to the size limit, the milliseconds and processor milliseconds to show it as
// the web view does (laid out and painted into pixels by the page process, copied here onto
// the screen, turned and shown again), the peak memory of doing so, the page process's own
// processor time and peak memory (of the costlier of the two bands; "-" for one ended at a
// bound before it said), three taps on the page, and whether it shows. Then pages of large
// glyphs, and a page of one glyph a screen scrolled down screen by screen (with how much of its
// time painting the screens whole took). Each row runs in a child of its own that has painted
// its screen before, as a keyboard has. Every page must be refused or shown within 300
// processor milliseconds and 60 MB of the keyboard's process; the ordinary pages must show. Given
// files (a fuzzer's finds), it prints the same for each of them instead; given "--rows TEXT", only
// the rows whose name holds TEXT; given "--scroll N PAGE", the page scrolled down N screens a
// screen at a time, with the keyboard's and the page process's processor time (one layout
// serves every screen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ChildMeasure.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/ScrollView.h"
#include "platform/TouchDriver.h"
#include "platform/View.h"
#include "platform/WebPage.h"
#include "platform/WebPageProcess.h"
#include "platform/WebView.h"

namespace {

using namespace pavona::platform;
using pavona::bench::ChildFigures;

// A phone's screen, in points, and its scale.
constexpr double kWidth = 375, kHeight = 667, kScale = 2;

std::string repeated(const std::string& part, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += part;
  return all;
}

// A character of the Basic Multilingual Plane past U+07FF, in UTF-8.
std::string utf8(std::size_t code) {
  return {static_cast<char>(0xe0 | ((code >> 12) & 0x0f)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3f)), static_cast<char>(0x80 | (code & 0x3f))};
}

// A page built around a part repeated `n` times.
struct Page {
  const char* what;
  std::function<std::string(std::size_t n)> make;
  bool ordinary = false;
};

void notePageProcess(ChildFigures& figures) {
  const WebPageProcess::Figures page = WebPageProcess::lastFigures();
  figures.helperCpuMilliseconds =
      std::max(figures.helperCpuMilliseconds, page.processorSeconds * 1000);
  if (page.peakMegabytes < 0 && figures.helperPeakMegabytes == 0) figures.helperPeakMegabytes = -1;
  figures.helperPeakMegabytes = std::max(figures.helperPeakMegabytes, page.peakMegabytes);
}

// Runs the main loop until the web view shows a band of its page, or why not.
bool settled(const WebView& web) {
  return RunLoop::main()->runUntil(
      [&web] { return !web.isLoading() && (web.page() != nullptr || web.failureMessage()); }, 60);
}

// Shows the page as the web view does: laid out and painted by the page process, copied here
// at the screen's scale, tapped three times down the screen, then turned and shown again.
int show(const std::string& html, ChildFigures& figures) {
  auto root = std::make_shared<View>(Rect{0, 0, kWidth, kHeight});
  auto web = std::make_shared<WebView>(Rect{0, 0, kWidth, kHeight});
  root->addSubview(web);
  web->loadHTMLString(html);
  settled(*web);
  notePageProcess(figures);
  if (web->page() == nullptr) return 0;
  (void)Renderer::render(*root, kScale);
  TouchDriver driver(root);
  const auto start = std::chrono::steady_clock::now();
  for (double y : {kHeight / 6, kHeight / 2, kHeight * 5 / 6}) {
    driver.tap(Point{kWidth / 2, y});
    RunLoop::main()->runPending();
  }
  figures.partMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (web->page() == nullptr) return 1;  // a tap led away from it
  root->setFrame({0, 0, kHeight, kWidth});
  web->setFrame({0, 0, kHeight, kWidth});
  settled(*web);
  notePageProcess(figures);
  if (web->page() == nullptr) return 0;
  (void)Renderer::render(*root, kScale);
  return 1;
}

// This thread's processor milliseconds.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Shows the page and scrolls it down a screen at a time, `steps` times, painting each screen;
// the processor time of painting the screens (each a whole frame: cleared, the page's rows
// copied onto it) is the part it times.
int scroll(const std::string& html, int steps, ChildFigures& figures) {
  auto root = std::make_shared<View>(Rect{0, 0, kWidth, kHeight});
  auto web = std::make_shared<WebView>(Rect{0, 0, kWidth, kHeight});
  root->addSubview(web);
  web->loadHTMLString(html);
  settled(*web);
  notePageProcess(figures);
  for (int step = 0; step < steps && web->page() != nullptr; ++step) {
    ScrollView& scroller = web->scrollView();
    scroller.setContentOffset(scroller.clampedOffset({0, scroller.contentOffset().y + kHeight}));
    RunLoop::main()->runUntil(
        [&] { return web->page() == nullptr || web->page()->covers(scroller.bounds()); }, 60);
    notePageProcess(figures);
    const double start = threadMilliseconds();
    (void)Renderer::render(*root, kScale);
    figures.partMilliseconds += threadMilliseconds() - start;
  }
  return web->page() != nullptr ? 1 : 0;
}

// Shows the page and scrolls it down a screen at a time, `steps` times, as a reader does: the
// page process's processor time for the first screen (its start and the layout within it) goes
// in the part, that of its whole life in the helper's; 1 when the page shows to the end.
int scrollPage(const std::string& html, int steps, ChildFigures& figures) {
  auto root = std::make_shared<View>(Rect{0, 0, kWidth, kHeight});
  auto web = std::make_shared<WebView>(Rect{0, 0, kWidth, kHeight});
  root->addSubview(web);
  web->loadHTMLString(html);
  settled(*web);
  figures.partMilliseconds = WebPageProcess::lastFigures().lifeProcessorSeconds * 1000;
  for (int step = 0; step < steps && web->page() != nullptr; ++step) {
    ScrollView& scroller = web->scrollView();
    scroller.setContentOffset(scroller.clampedOffset({0, scroller.contentOffset().y + kHeight}));
    RunLoop::main()->runUntil(
        [&] { return web->page() == nullptr || web->page()->covers(scroller.bounds()); }, 60);
    (void)Renderer::render(*root, kScale);
  }
  figures.helperCpuMilliseconds = WebPageProcess::lastFigures().lifeProcessorSeconds * 1000;
  figures.helperPeakMegabytes = WebPageProcess::lastFigures().peakMegabytes;
  return web->page() != nullptr ? 1 : 0;
}

void printScroll(const char* what, std::size_t bytes, int steps, const ChildFigures& figures) {
  std::printf(
      "%-34s %7zu  %d screens: keyboard %.1f cpu ms a screen (%.1f MB); page process %.1f cpu ms "
      "the first screen, %.1f in all (%.2fx), %.1f MB; %s\n",
      what, bytes, steps, figures.cpuMilliseconds / (steps + 1),
      static_cast<double>(figures.peakMegabytes), figures.partMilliseconds,
      figures.helperCpuMilliseconds,
      figures.partMilliseconds > 0 ? figures.helperCpuMilliseconds / figures.partMilliseconds : 0,
      figures.helperPeakMegabytes, figures.result == 1 ? "shown to the end" : "DROPPED");
}

// An ordinary article of about `bytes`: headings, paragraphs of Chinese and English text with
// links and emphasis, a list and a table now and then.
std::string article(std::size_t bytes) {
  std::string page =
      "<html><head><title>文章</title><style>body{margin:12px;font-size:16px}h2{color:#336}"
      "td{border:1px solid #ccc;padding:4px}</style></head><body><h1>一篇文章</h1>";
  for (int part = 1; page.size() < bytes; ++part) {
    page += "<h2>第" + std::to_string(part) + "节</h2>";
    for (int p = 0; p < 4; ++p)
      page +=
          "<p>这是一段普通的文字，讲述输入法的用法与设置。Some words in English, with <a "
          "href='#s" +
          std::to_string(part) + "'>a link</a> and <b>粗体</b>，还有<i>斜体</i>。</p>";
    if (part % 3 == 0) page += "<ul><li>第一项</li><li>第二项 item</li><li>第三项</li></ul>";
    if (part % 5 == 0)
      page += "<table><tr><td>单元</td><td>cell</td></tr><tr><td>一</td><td>二</td></tr></table>";
  }
  return page + "</body></html>";
}

void printFigures(const char* what, std::size_t bytes, const ChildFigures& figures, bool ordinary) {
  char pagePeak[16] = "     -";
  if (figures.helperPeakMegabytes >= 0)
    std::snprintf(pagePeak, sizeof pagePeak, "%6.1f", figures.helperPeakMegabytes);
  std::printf("%-34s %7zu %8.1f %8.1f %6ld %8.1f %s %7.1f  %s%s\n", what, bytes,
              figures.milliseconds, figures.cpuMilliseconds, figures.peakMegabytes,
              figures.helperCpuMilliseconds, pagePeak, figures.partMilliseconds,
              figures.result < 0 ? "crashed"
              : figures.result   ? "yes"
                                 : "no",
              ordinary && figures.result != 1 ? "  <- an ordinary page" : "");
}

// Paints an empty screen in both orientations, twice: a keyboard has painted its screen long
// before a page comes, so the memory a frame is painted into is no longer new to the process.
// Left out, every row would count the first touch of that memory (and, in a forked child, the
// copies of the parent's pages it writes), the same for every page and on a virtual machine
// 60-100 ms of it.
void paintScreens() {
  for (int round = 0; round < 2; ++round) {
    for (const Rect frame : {Rect{0, 0, kWidth, kHeight}, Rect{0, 0, kHeight, kWidth}}) {
      (void)Renderer::render(*std::make_shared<View>(frame), kScale);
    }
  }
}

ChildFigures measure(const std::function<std::string()>& make, int scrollSteps = 0,
                     bool reading = false) {
  return pavona::bench::measureInChildReporting([&] {
    paintScreens();
    std::string html = make();
    return std::function<int(ChildFigures&)>([html, scrollSteps, reading](ChildFigures& figures) {
      if (reading) return scrollPage(html, scrollSteps, figures);
      return scrollSteps > 0 ? scroll(html, scrollSteps, figures) : show(html, figures);
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  Log::setMinimumLevel(LogLevel::Error);
  // Fonts are set up once, before the children fork; the web view's page threads are not
  // (a forked child would have none of them).
  {
    auto warm = std::make_shared<Label>(Rect{0, 0, kWidth, 40});
    warm->setText("预热 warm 😀");
    (void)Renderer::render(*warm, kScale);
  }
  std::printf("%-34s %7s %8s %8s %6s %8s %6s %7s  %s\n", "page", "bytes", "ms", "cpu ms", "MB",
              "page cpu", "pg MB", "3 taps", "shown");
  std::string only;
  if (argc == 4 && std::string(argv[1]) == "--scroll") {
    const int steps = std::atoi(argv[2]);
    std::ifstream in(argv[3], std::ios::binary);
    const std::string html{std::istreambuf_iterator<char>(in), {}};
    if (steps < 1 || !in) {
      std::fprintf(stderr, "html_page_bench: --scroll takes a count of screens and a page\n");
      return 2;
    }
    printScroll(argv[3], html.size(), steps, measure([&html] { return html; }, steps, true));
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--rows") {
    only = argv[2];
  } else if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::string html{std::istreambuf_iterator<char>(in), {}};
      printFigures(argv[i], html.size(), measure([&html] { return html; }), false);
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
      // The engine's costly corners that no count follows: the page process bounds them.
      {"custom properties on themselves",
       [](std::size_t n) {
         return "<style>" + repeated("p{--a:var(--a) var(--a);color:var(--a)}", n) + "</style>" +
                repeated("<p>x</p>", n);
       }},
      {"doubling custom properties",
       [](std::size_t n) {
         std::string sheet = ":root{--v0:x;";
         for (std::size_t i = 1; i <= n; ++i)
           sheet += "--v" + std::to_string(i) + ":var(--v" + std::to_string(i - 1) + ") var(--v" +
                    std::to_string(i - 1) + ");";
         return "<style>" + sheet + "}p{margin:var(--v" + std::to_string(n) + ")}</style><p>x</p>";
       }},
      {"structural pseudo-classes",
       [](std::size_t n) {
         return "<style>li:nth-last-child(2n+1){color:red}li:last-of-type{color:blue}"
                "li:nth-child(3n){color:green}li:nth-of-type(2n){margin:1px}</style><ul>" +
                repeated("<li>x", n);
       }},
      {"sibling combinators",
       [](std::size_t n) {
         return "<style>p+p{color:red}p~p{color:blue}p+p+p~p{margin:1px}</style>" +
                repeated("<p>x", n);
       }},
      {"class lists and class selectors",
       [](std::size_t n) {
         std::string sheet, classes;
         for (int i = 0; i < 100; ++i) {
           sheet += ".c" + std::to_string(i) + "{color:#" + std::to_string(100 + i) + "}";
           classes += " c" + std::to_string(i);
         }
         return "<style>" + sheet + "</style>" + repeated("<p class='" + classes + "'>x</p>", n);
       }},
      {":not chains",
       [](std::size_t n) {
         return "<style>" + repeated("p:not(.a):not(.b):not(.c):not(#d){color:red}", n) +
                "</style>" + repeated("<p>x", n);
       }},
      {"parse errors at depth",
       [](std::size_t n) { return repeated("<div>", 250) + repeated("< x", n); }},
      {"stray end tags at depth",
       [](std::size_t n) { return repeated("<div>", 250) + repeated("</p></b></i>", n); }},
      {"parse errors past a chunk",
       [](std::size_t n) { return repeated(std::string(7000, '<') + "<br>", n); }},
      {"z-index on many words",
       [](std::size_t n) {
         std::string page;
         for (std::size_t i = 0; i < n; ++i)
           page +=
               "<span style='position:relative;z-index:" + std::to_string(i % 1000) + "'>w</span> ";
         return page;
       }},
      {"generated content",
       [](std::size_t n) {
         return "<style>p::before{content:'前 文'}p::after{content:attr(title)}</style>" +
                repeated("<p title='后 文 字'>x", n);
       }},
      {"list counters", [](std::size_t n) { return "<ol>" + repeated("<li>x", n); }},
      {"tiny fonts, no line height",
       [](std::size_t n) {
         return "<div style='font-size:1px;line-height:0'>" + repeated("ab ", n);
       }},
      {"comma-separated selectors",
       [](std::size_t n) {
         return "<style>" + repeated("*,", n) + "*{color:red}</style>" + repeated("<b>x</b>", 1000);
       }},
      {"unknown properties",
       [](std::size_t n) {
         return "<style>*{" + repeated("x-unknown:1;", n) + "}</style>" +
                repeated("<b>x</b>", 1000);
       }},
      {"translucent screen-sized boxes",
       [](std::size_t n) {
         return repeated(
             "<div style='position:absolute;top:0;left:0;width:100%;height:100%;"
             "background:rgba(0,0,0,0.01)'></div>",
             n);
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
      {"a long pre", [](std::size_t n) { return "<pre>" + repeated("if a < b then c\n", n); },
       true},
      {"a table of pre cells",
       [](std::size_t n) {
         return "<table>" + repeated("<tr><td><pre>if a < b\nthen c</pre><td>一段", n) + "</table>";
       },
       true},
      {"a table of 20 columns",
       [](std::size_t n) {
         return "<table>" + repeated("<tr>" + repeated("<td>单元</td>", 20) + "</tr>", n) +
                "</table>";
       },
       true},
  };
  auto chosen = [&only](const char* what) {
    return std::string(what).find(only) != std::string::npos;
  };
  for (const Page& page : pages) {
    if (!chosen(page.what)) continue;
    const std::size_t unit = std::max<std::size_t>(page.make(2).size() - page.make(1).size(), 1);
    for (std::size_t bytes = 1024; bytes <= HtmlPageLimits::kMaxBytes; bytes *= 4) {
      std::size_t n = std::max<std::size_t>(bytes / unit, 1);
      while (n > 1 && page.make(n).size() > HtmlPageLimits::kMaxBytes) n = n * 9 / 10;
      const auto figures = measure([&] { return page.make(n); });
      printFigures(page.what, page.make(n).size(), figures, page.ordinary);
    }
  }
  // Large glyphs: what once cost the keyboard seconds and gigabytes to paint from a drawing.
  const std::vector<Page> glyphs = {
      {"glyphs of 1000px, no line height",
       [&cjk](std::size_t n) {
         return "<div style='font-size:1000px;line-height:0'>" + repeated(cjk, n) + "</div>";
       }},
      {"distinct glyphs of 1000px",
       [](std::size_t n) {
         std::string page = "<div style='font-size:1000px;line-height:0'>";
         for (std::size_t i = 0; i < n; ++i) page += utf8(0x4e00 + i);
         return page + "</div>";
       }},
      {"glyphs at 60px",
       [&cjk](std::size_t n) { return "<p style='font-size:60px'>" + repeated(cjk, n); }},
      {"each glyph its own size",
       [](std::size_t n) {
         std::string page;
         for (std::size_t i = 0; i < n; ++i)
           page += "<span style='font-size:" + std::to_string(20 + i % 980) + "px'>" +
                   utf8(0x4e00 + i) + "</span>";
         return page;
       }},
  };
  for (const Page& page : glyphs) {
    if (!chosen(page.what)) continue;
    const std::size_t unit = std::max<std::size_t>(page.make(2).size() - page.make(1).size(), 1);
    const std::size_t frame = page.make(1).size() - unit;
    for (std::size_t bytes : {65u, 256u, 1024u, 4096u, 16384u}) {
      const std::size_t n = bytes > frame ? std::max<std::size_t>((bytes - frame) / unit, 1) : 1;
      const auto figures = measure([&] { return page.make(n); });
      printFigures(page.what, page.make(n).size(), figures, false);
    }
  }
  // One glyph a screen, scrolled down a screen at a time.
  const std::string column =
      "<div style='font-size:500px;line-height:" + std::to_string(static_cast<int>(kHeight)) +
      "px'>" + repeated(cjk + "<br>", 64) + "</div>";
  // A reader scrolling an ordinary article: one layout for all its screens.
  if (chosen("a 64-KB article, 60 screens")) {
    const std::string page = article(64 * 1024);
    printScroll("a 64-KB article, 60 screens", page.size(), 60,
                measure([&page] { return page; }, 60, true));
  }
  if (chosen("one glyph a screen, 61 scrolls")) {
    const ChildFigures figures = measure([&] { return column; }, 61);
    printFigures("one glyph a screen, 61 scrolls", column.size(), figures, false);
    std::printf("  (of its cpu ms, %.1f painting the 61 screens whole, %.1f a screen)\n",
                figures.partMilliseconds, figures.partMilliseconds / 61);
  }
}
