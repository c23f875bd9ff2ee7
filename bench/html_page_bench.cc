// Prints what hostile and ordinary web pages cost the kit's HTML document: milliseconds to
// read and lay out each one at a phone's width, whether it shows, and the peak memory of the
// whole run. A page over the limits must fail fast, and ordinary pages must still show.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "platform/HtmlDocument.h"
#include "platform/HtmlPageLimits.h"
#include "platform/Log.h"

namespace {

std::string repeatedPart(const std::string& part, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += part;
  return all;
}

}  // namespace

int main() {
  using namespace pavona::platform;
  Log::setMinimumLevel(LogLevel::Error);
  using Limits = HtmlPageLimits;
  struct Page {
    const char* what;
    std::string html;
  };
  const std::vector<Page> pages = {
      {"media query cut short", "<style>@media({"},
      {"18 rows nested in a picture", "<svg>" + repeatedPart("<tr>", 18)},
      {"40 nested tables", repeatedPart("<table><tr><td>x", 40)},
      {"8 nested tables", repeatedPart("<table><tr><td>x", 8)},
      {"753 cells spanning 99999", "<table><tr>" + repeatedPart("<td colspan=99999>", 753)},
      {"2000 rows under 2000 columns",
       "<table><tr>" + repeatedPart("<td>", 2000) + repeatedPart("<tr><td>", 2000)},
      {"100000 nested divs", repeatedPart("<div>", 100000)},
      {"250 nested divs", repeatedPart("<div>", 250)},
      {"40 nested floats", repeatedPart("<div style='float:left'>x", 40)},
      {"40 nested inline blocks", repeatedPart("<span style='display:inline-block'>x", 40)},
      {"a selector of 20000 parts", "<style>" + repeatedPart("a ", 20000) + "{color:red}</style>"},
      {"many style rules on many elements", "<style>" + repeatedPart("p b i{color:red}", 5000) +
                                                "</style>" +
                                                repeatedPart("<p><b><i>x</i></b></p>", 4000)},
      {"2000 paragraphs of text",
       repeatedPart("<p>一段文字 <b>粗体</b> some words here</p>", 2000)},
      {"a table of 100 by 20",
       "<table>" + repeatedPart("<tr>" + repeatedPart("<td>单元</td>", 20) + "</tr>", 100) +
           "</table>"},
      {"largest page of text", "<p>" + repeatedPart("汉字 words ", Limits::kMaxBytes / 13)},
  };
  std::printf("%-36s %10s  %s\n", "page", "ms", "shown");
  for (const Page& page : pages) {
    const auto start = std::chrono::steady_clock::now();
    HtmlDocument document(page.html);
    document.layout(375, 667);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-36s %10.1f  %s\n", page.what, ms, document.failed() ? "no" : "yes");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %ld MB\n", usage.ru_maxrss / 1024);
}
