#include "platform/HtmlPageLimits.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <litehtml/litehtml.h>

namespace pavona::platform {
namespace {

bool htmlTagIn(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold others.
bool htmlVoidTag(std::string_view name) {
  return htmlTagIn(
      name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
             "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose content is text up to their own end tag.
bool htmlRawTextTag(std::string_view name) {
  return htmlTagIn(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                          "noframes", "noscript"});
}

// Inside a picture or a formula (svg, math) these close it and are HTML again.
bool htmlBreaksOutOfForeign(std::string_view name) {
  return htmlTagIn(
      name,
      {"b",      "big",    "blockquote", "body",  "br",    "center", "code", "dd",      "div",
       "dl",     "dt",     "em",         "embed", "font",  "h1",     "h2",   "h3",      "h4",
       "h5",     "h6",     "head",       "hr",    "i",     "img",    "li",   "listing", "menu",
       "meta",   "nobr",   "ol",         "p",     "pre",   "ruby",   "s",    "small",   "span",
       "strong", "strike", "sub",        "sup",   "table", "tt",     "u",    "ul",      "var"});
}

// Elements of a picture or formula whose content is HTML again.
bool htmlIntegrationPoint(std::string_view name) {
  return htmlTagIn(
      name, {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
}

// An end tag does not close what lies beyond one of these.
bool htmlScopeTag(std::string_view name) {
  return htmlTagIn(
      name, {"html", "table", "td", "th", "caption", "template", "applet", "marquee", "object"});
}

// The open element named one of `names`, searching down from the innermost until one of
// `bounds`; the count of open elements outside it, or -1.
int htmlOpenIndex(const std::vector<std::string>& open,
                  std::initializer_list<std::string_view> names,
                  std::initializer_list<std::string_view> bounds) {
  for (int k = static_cast<int>(open.size()) - 1; k >= 0; --k) {
    if (htmlTagIn(open[k], names)) return k;
    if (htmlTagIn(open[k], bounds)) return -1;
  }
  return -1;
}

// An element left open is ended by the next of its kind (`<li>` after `<li>`), if one is open
// within the elements that bound it.
void htmlEndImplied(std::vector<std::string>& open, std::string_view name) {
  auto endOpen = [&open](std::initializer_list<std::string_view> kind,
                         std::initializer_list<std::string_view> bounds) {
    const int k = htmlOpenIndex(open, kind, bounds);
    if (k >= 0) open.resize(static_cast<std::size_t>(k));
  };
  if (name == "p") endOpen({"p"}, {"html", "table", "td", "th", "button"});
  if (name == "li") endOpen({"li"}, {"ul", "ol", "table", "td", "th"});
  if (name == "dt" || name == "dd") endOpen({"dt", "dd"}, {"dl", "table", "td", "th"});
  if (name == "tr") endOpen({"tr"}, {"table"});
  if (name == "td" || name == "th") endOpen({"td", "th"}, {"tr", "table"});
  if (name == "option") endOpen({"option"}, {"select"});
}

// Cells of a table's grid: its rows times its widest row, spans counted.
std::size_t htmlGridCells(const litehtml::element& table) {
  std::size_t rows = 0, widest = 0;
  auto row = [&](const litehtml::element& r) {
    ++rows;
    std::size_t width = 0;
    for (std::size_t c = 0; c < r.get_children_count(); ++c) {
      const auto cell = r.get_child(static_cast<int>(c));
      if (cell && cell->get_display() == litehtml::display_table_cell)
        width += static_cast<std::size_t>(HtmlPageLimits::span(cell->get_attr("colspan", "1")));
    }
    widest = std::max(widest, width);
  };
  for (std::size_t k = 0; k < table.get_children_count(); ++k) {
    const auto child = table.get_child(static_cast<int>(k));
    if (!child) continue;
    switch (child->get_display()) {
      case litehtml::display_table_row:
        row(*child);
        break;
      case litehtml::display_table_row_group:
      case litehtml::display_table_header_group:
      case litehtml::display_table_footer_group:
        for (std::size_t r = 0; r < child->get_children_count(); ++r) {
          const auto inner = child->get_child(static_cast<int>(r));
          if (inner && inner->get_display() == litehtml::display_table_row) row(*inner);
        }
        break;
      default:
        break;
    }
  }
  return rows * widest;
}

}  // namespace

int HtmlPageLimits::estimatedNesting(std::string_view html) {
  std::string text(html);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> open;
  std::vector<bool> foreign;  // beside each open element: it is part of a picture or formula
  int deepest = 0;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    if (text.compare(i, 4, "<!--") == 0) {
      i = text.find("-->", i + 4);
      if (i == std::string::npos) break;
      continue;
    }
    const bool end = i + 1 < text.size() && text[i + 1] == '/';
    std::size_t n = i + (end ? 2 : 1);
    if (n >= text.size() || !std::isalpha(static_cast<unsigned char>(text[n]))) {
      ++i;
      continue;
    }
    const std::size_t nameStart = n;
    while (n < text.size() && !std::isspace(static_cast<unsigned char>(text[n])) &&
           text[n] != '/' && text[n] != '>')
      ++n;
    const std::string name = text.substr(nameStart, n - nameStart);
    // The tag's end, past quoted attribute values.
    char quote = 0;
    while (n < text.size() && (quote != 0 || text[n] != '>')) {
      if (quote != 0 && text[n] == quote)
        quote = 0;
      else if (quote == 0 && (text[n] == '"' || text[n] == '\''))
        quote = text[n];
      ++n;
    }
    i = n;
    if (end) {
      const int k = htmlOpenIndex(open, {name}, {});
      // Beyond a table cell or the like, the end tag is ignored.
      bool shut = false;
      for (int j = static_cast<int>(open.size()) - 1; k >= 0 && j > k; --j)
        shut = shut || htmlScopeTag(open[j]);
      if (k >= 0 && !shut) open.resize(static_cast<std::size_t>(k));
      foreign.resize(open.size());
      continue;
    }
    foreign.resize(open.size());
    auto inForeign = [&] {
      return !open.empty() && foreign.back() && !htmlIntegrationPoint(open.back());
    };
    if (inForeign() && htmlBreaksOutOfForeign(name)) {
      while (!open.empty() && foreign.back()) {
        open.pop_back();
        foreign.pop_back();
      }
    }
    const bool selfClosing = n > 0 && n <= text.size() && text[n - 1] == '/';
    if (inForeign()) {
      // Tags in a picture nest as written; none has an implied end or text content.
      if (selfClosing) continue;
      open.push_back(name);
      foreign.push_back(true);
    } else {
      if (htmlVoidTag(name)) continue;
      if (name == "plaintext") return std::max(deepest, static_cast<int>(open.size()) + 1);
      htmlEndImplied(open, name);
      foreign.resize(open.size());
      const bool picture = name == "svg" || name == "math";
      if (picture && selfClosing) continue;
      open.push_back(name);
      foreign.push_back(picture);
    }
    deepest = std::max(deepest, static_cast<int>(open.size()));
    // Too deep already: how much deeper does not matter, and the search stays short.
    if (deepest > kMaxNesting) return deepest;
    if (!foreign.back() && htmlRawTextTag(name)) {
      i = text.find("</" + name, i);
      if (i == std::string::npos) break;
    }
  }
  return deepest;
}

std::size_t HtmlPageLimits::longestSelector(std::string_view html) {
  std::string text(html);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t longest = 0;
  for (std::size_t at = text.find("<style"); at != std::string::npos;
       at = text.find("<style", at)) {
    const std::size_t open = text.find('>', at);
    if (open == std::string::npos) break;
    const std::size_t close = std::min(text.find("</style", open), text.size());
    // Runs of the sheet that end in a block's `{`: selectors, or an at-rule's condition.
    std::size_t run = open + 1;
    for (std::size_t i = open + 1; i < close; ++i) {
      const char c = text[i];
      if (c == '{') longest = std::max(longest, i - run);
      if (c == '{' || c == '}' || c == ';') run = i + 1;
    }
    at = close;
  }
  return longest;
}

void HtmlPageLimits::checkTree(const litehtml::element& root) {
  struct Open {
    const litehtml::element* element;
    int depth;
    int tables;  // tables around it
  };
  std::size_t elements = 0, cells = 0;
  std::vector<Open> pending{{&root, 1, 0}};
  while (!pending.empty()) {
    auto [element, depth, tables] = pending.back();
    pending.pop_back();
    // The engine adds boxes of its own around table parts: allow for them.
    if (depth > 2 * kMaxNesting) throw HtmlPageOverLimit("the page nests too deep");
    if (++elements > kMaxElements) throw HtmlPageOverLimit("the page has too many elements");
    const auto display = element->get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table) {
      if (++tables > kMaxTableNesting) throw HtmlPageOverLimit("the page nests too many tables");
      cells += htmlGridCells(*element);
      if (cells > kMaxTableCells) throw HtmlPageOverLimit("the page's tables are too large");
    }
    for (std::size_t k = 0; k < element->get_children_count(); ++k) {
      if (auto child = element->get_child(static_cast<int>(k)))
        pending.push_back({child.get(), depth + 1, tables});
    }
  }
}

int HtmlPageLimits::span(const char* value) {
  if (value == nullptr) return 1;
  const char* p = value;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  long long n = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)) && n <= kMaxSpan; ++p)
    n = n * 10 + (*p - '0');
  return static_cast<int>(std::clamp<long long>(n, 1, kMaxSpan));
}

}  // namespace pavona::platform
