#include "platform/HtmlPageLimits.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gumbo.h>
#include <litehtml/litehtml.h>

#include "platform/HtmlBoundedParse.h"
#include "platform/HtmlWords.h"

namespace pavona::platform {
namespace {

const GumboVector* childrenOf(const GumboNode& node) {
  if (node.type == GUMBO_NODE_DOCUMENT) return &node.v.document.children;
  if (node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE)
    return &node.v.element.children;
  return nullptr;
}

const GumboNode* childAt(const GumboVector& children, unsigned k) {
  return static_cast<const GumboNode*>(children.data[k]);
}

bool isElement(const GumboNode& node) {
  return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

bool hasTag(const GumboNode& node, GumboTag tag) {
  return isElement(node) && node.v.element.tag == tag;
}

int spanOf(const GumboNode& cell, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&cell.v.element.attributes, name);
  return HtmlPageLimits::span(attribute ? attribute->value : nullptr);
}

// The grid of an HTML table as its rows and cells stand in the parser's tree; nothing when it
// is past the cell limit (counted from `before` on).
std::optional<std::string> countTable(const GumboNode& table, std::size_t& cells) {
  HtmlTableGrid grid;
  const std::size_t before = cells;
  auto over = [&] { return before + grid.cells() > HtmlPageLimits::kMaxTableCells; };
  auto row = [&](const GumboNode& tr) {
    grid.row();
    const GumboVector& children = tr.v.element.children;
    for (unsigned k = 0; k < children.length && !over(); ++k) {
      const GumboNode& cell = *childAt(children, k);
      if (hasTag(cell, GUMBO_TAG_TD) || hasTag(cell, GUMBO_TAG_TH))
        grid.cell(spanOf(cell, "colspan"), spanOf(cell, "rowspan"));
    }
  };
  const GumboVector& parts = table.v.element.children;
  for (unsigned k = 0; k < parts.length && !over(); ++k) {
    const GumboNode& part = *childAt(parts, k);
    if (hasTag(part, GUMBO_TAG_TR)) row(part);
    if (hasTag(part, GUMBO_TAG_TBODY) || hasTag(part, GUMBO_TAG_THEAD) ||
        hasTag(part, GUMBO_TAG_TFOOT)) {
      const GumboVector& rows = part.v.element.children;
      for (unsigned r = 0; r < rows.length && !over(); ++r) {
        if (hasTag(*childAt(rows, r), GUMBO_TAG_TR)) row(*childAt(rows, r));
      }
    }
  }
  if (over()) return "the page's tables are too large";
  cells += grid.cells();
  return std::nullopt;
}

// All the text under `node`, as a style element hands it to the style reader.
void textUnder(const GumboNode& node, std::string& text) {
  std::vector<const GumboNode*> pending{&node};
  while (!pending.empty()) {
    const GumboNode* at = pending.back();
    pending.pop_back();
    if (at->type == GUMBO_NODE_TEXT || at->type == GUMBO_NODE_WHITESPACE ||
        at->type == GUMBO_NODE_CDATA) {
      text += at->v.text.text;
    } else if (const GumboVector* children = childrenOf(*at)) {
      for (unsigned k = children->length; k-- > 0;) pending.push_back(childAt(*children, k));
    }
  }
}

// The style reader's view of a sheet: comments cut out first, each "/*" found from the start
// again, so that one the cut brings together ("/" "/*x*/" "*") is a comment too. A comment
// left open is cut with all after it, except where the reader's arithmetic goes wrong: one
// opening the text loses its "/" only (and the search starts again), and one opening at the
// second character is cut to nothing, found again and again without end.
struct Uncommented {
  std::string text;
  std::size_t comments = 0;
  bool endless = false;
};

Uncommented withoutComments(std::string_view css) {
  Uncommented out;
  out.text.reserve(css.size());
  for (std::size_t i = 0; i < css.size();) {
    const bool opens = css.compare(i, 2, "/*") == 0;
    const bool joined = !opens && css[i] == '*' && !out.text.empty() && out.text.back() == '/';
    if (!opens && !joined) {
      out.text += css[i++];
      continue;
    }
    // Where the comment's "/" stands in the text the reader has then.
    const std::size_t at = opens ? out.text.size() : out.text.size() - 1;
    if (joined) out.text.pop_back();
    ++out.comments;
    const std::size_t end = css.find("*/", i + (opens ? 2 : 1));
    if (end != std::string_view::npos) {
      i = end + 2;
    } else if (at == 0) {
      if (opens) ++i;  // the "/" goes; the "*" stays, to be read on
    } else {
      out.endless = at == 1;
      break;  // the rest of the sheet goes with it
    }
    if (out.comments > HtmlPageLimits::kMaxStyleComments) break;
  }
  return out;
}

struct StyleCount {
  std::size_t rules = 0;
  std::size_t read = 0;
};

// The brace that closes the one at `open`, or npos.
std::size_t closingBrace(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Rules as the reader finds them: at-rules up to their block's closing brace (a media block is
// read again as a sheet of its own), then selectors up to the next "{" and declarations up to
// the next "}", wherever each stands, quotes or not.
std::optional<std::string> countRules(std::string_view text, int nesting, StyleCount& count) {
  if (nesting > HtmlPageLimits::kMaxStyleNesting)
    return "the page's style sheet nests its rules too deep";
  constexpr std::string_view kSpace = " \n\r\t";
  std::size_t pos = text.find_first_not_of(kSpace);
  while (pos != std::string_view::npos) {
    while (pos != std::string_view::npos && text[pos] == '@') {
      const std::size_t start = pos;
      pos = text.find_first_of("{;", pos);
      if (pos != std::string_view::npos && text[pos] == '{') {
        const std::size_t open = pos;
        pos = closingBrace(text, pos);
        const std::size_t end = pos == std::string_view::npos ? text.size() : pos;
        count.read += end - start;
        if (text.compare(start, 6, "@media") == 0) {
          if (auto refused = countRules(text.substr(open + 1, end - open - 1), nesting + 1, count))
            return refused;
        }
      }
      if (pos != std::string_view::npos) pos = text.find_first_not_of(kSpace, pos + 1);
    }
    if (pos == std::string_view::npos) break;
    const std::size_t open = text.find('{', pos), close = text.find('}', pos);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    const std::string_view selectors = text.substr(pos, open - pos);
    if (selectors.size() > HtmlPageLimits::kMaxSelectorBytes)
      return "the page's style sheet has too long a selector";
    // A "}" before the "{" leaves the declarations running to the end of the sheet.
    count.read += selectors.size() + (close > open ? close - open : text.size() - open);
    count.rules +=
        1 + static_cast<std::size_t>(std::count(selectors.begin(), selectors.end(), ','));
    if (count.read > HtmlPageLimits::kMaxStyleRead)
      return "the page's style sheet is too long to read";
    if (count.rules > HtmlPageLimits::kMaxStyleRules) return "the page has too many style rules";
    pos = text.find_first_not_of(kSpace, close + 1);
  }
  return std::nullopt;
}

// The page's sheets, each read on its own, counted together.
std::optional<std::string> sheetsRefusal(const std::vector<std::string>& sheets,
                                         StyleCount& count) {
  std::size_t comments = 0;
  for (const std::string& css : sheets) {
    const Uncommented sheet = withoutComments(css);
    comments += sheet.comments;
    if (comments > HtmlPageLimits::kMaxStyleComments)
      return "the page's style sheet has too many comments";
    if (sheet.endless) return "the page's style sheet has a comment the engine cannot end";
    if (auto refused = countRules(sheet.text, 0, count)) return refused;
  }
  return std::nullopt;
}

std::optional<std::string> countTree(const GumboNode& document, std::string_view baseSheet) {
  struct Open {
    const GumboNode* node;
    int depth;  // elements from the root down to this node, itself included
  };
  std::size_t elements = 0, tags = 0, attributes = 0, cells = 0, inlineWork = 0;
  std::vector<std::string> sheets;
  std::vector<Open> pending{{&document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        // The engine makes an element of every word and space.
        std::size_t pieces = 0;
        auto count = [&pieces](std::string_view) { ++pieces; };
        splitHtmlWords(node->v.text.text, count, count);
        elements += pieces;
        inlineWork += pieces * static_cast<std::size_t>(depth);
        break;
      }
      case GUMBO_NODE_COMMENT:
        ++elements;
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        if (depth > HtmlPageLimits::kMaxNesting) return "the page nests too deep";
        ++elements;
        ++tags;
        const unsigned own = node->v.element.attributes.length;
        if (own > HtmlPageLimits::kMaxElementAttributes)
          return "an element of the page has too many attributes";
        attributes += own;
        if (node->v.element.tag == GUMBO_TAG_TABLE) {
          if (auto refused = countTable(*node, cells)) return refused;
        }
        if (node->v.element.tag == GUMBO_TAG_STYLE) textUnder(*node, sheets.emplace_back());
        break;
      }
      case GUMBO_NODE_DOCUMENT:
        break;
    }
    if (elements > HtmlPageLimits::kMaxElements) return "the page has too many elements";
    if (attributes > HtmlPageLimits::kMaxAttributes) return "the page has too many attributes";
    if (inlineWork > HtmlPageLimits::kMaxInlineWork)
      return "the page's text lies too deep in its elements";
    if (const GumboVector* children = childrenOf(*node)) {
      for (unsigned k = children->length; k-- > 0;)
        pending.push_back({childAt(*children, k), depth + 1});
    }
  }
  StyleCount rules;
  if (auto refused = sheetsRefusal(sheets, rules)) return refused;
  StyleCount base;
  (void)sheetsRefusal({std::string(baseSheet)}, base);
  // Every rule is tried on every element that has a tag, once, before the first layout.
  if (tags * (rules.rules + base.rules) > HtmlPageLimits::kMaxMatches)
    return "the page's style rules take too long";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> HtmlPageLimits::refusal(std::string_view html,
                                                   std::string_view baseSheet) {
  if (html.size() > kMaxBytes) return "the page is too large";
  HtmlBoundedParse parse(html,
                         {kMaxNesting, kMaxParseSeconds, kMaxParseBytes, kMaxParseCallsPerNode});
  if (parse.output() == nullptr) return parse.stopped();
  return countTree(*parse.output()->document, baseSheet);
}

std::optional<std::string> HtmlPageLimits::styleRefusal(std::string_view css) {
  StyleCount count;
  return sheetsRefusal({std::string(css)}, count);
}

void HtmlTableGrid::row() {
  ++rows_;
  column_ = 0;
}

void HtmlTableGrid::cell(int colspan, int rowspan) {
  if (rows_ == 0) row();
  const std::size_t thisRow = rows_ - 1;
  while (column_ < spannedUntil_.size() && spannedUntil_[column_] > thisRow) ++column_;
  const std::size_t end = column_ + static_cast<std::size_t>(std::max(colspan, 1));
  if (spannedUntil_.size() < end) spannedUntil_.resize(end, 0);
  for (; column_ < end; ++column_)
    spannedUntil_[column_] = thisRow + static_cast<std::size_t>(std::max(rowspan, 1));
  widest_ = std::max(widest_, end);
}

void HtmlPageLimits::checkTree(const litehtml::element& root) {
  struct Open {
    const litehtml::element* element;
    int depth;
    int tables;  // tables around it
  };
  std::size_t elements = 0, cells = 0, floats = 0;
  std::vector<Open> pending{{&root, 1, 0}};
  auto grid = [&](const litehtml::element& table) {
    HtmlTableGrid cellsOf;
    auto row = [&](const litehtml::element& r) {
      cellsOf.row();
      for (std::size_t c = 0; c < r.get_children_count(); ++c) {
        const auto cell = r.get_child(static_cast<int>(c));
        if (cell && cell->get_display() == litehtml::display_table_cell)
          cellsOf.cell(span(cell->get_attr("colspan", "1")), span(cell->get_attr("rowspan", "1")));
        if (cells + cellsOf.cells() > kMaxTableCells) return;
      }
    };
    for (std::size_t k = 0; k < table.get_children_count(); ++k) {
      const auto child = table.get_child(static_cast<int>(k));
      if (!child) continue;
      const auto display = child->get_display();
      if (display == litehtml::display_table_row) row(*child);
      if (display == litehtml::display_table_row_group ||
          display == litehtml::display_table_header_group ||
          display == litehtml::display_table_footer_group) {
        for (std::size_t r = 0; r < child->get_children_count(); ++r) {
          const auto inner = child->get_child(static_cast<int>(r));
          if (inner && inner->get_display() == litehtml::display_table_row) row(*inner);
        }
      }
      if (cells + cellsOf.cells() > kMaxTableCells) break;
    }
    return cellsOf.cells();
  };
  while (!pending.empty()) {
    auto [element, depth, tables] = pending.back();
    pending.pop_back();
    // The engine adds boxes of its own around table parts: allow for them.
    if (depth > 2 * kMaxNesting) throw HtmlPageOverLimit("the page nests too deep");
    if (++elements > kMaxElements * 2) throw HtmlPageOverLimit("the page has too many elements");
    if (element->get_float() != litehtml::float_none && ++floats > kMaxFloats)
      throw HtmlPageOverLimit("the page has too many floating boxes");
    const auto display = element->get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table) {
      if (++tables > kMaxTableNesting) throw HtmlPageOverLimit("the page nests too many tables");
      cells += grid(*element);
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
