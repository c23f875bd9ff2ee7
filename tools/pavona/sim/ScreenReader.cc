#include "tools/pavona/sim/ScreenReader.h"

#include <algorithm>
#include <cmath>

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/Switch.h"
#include "platform/TableView.h"
#include "platform/TextView.h"
#include "platform/WebPage.h"
#include "platform/WebView.h"

namespace pavona::sim {

using namespace pavona::platform;

namespace {

Rect intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX());
  const double y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX());
  const double y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool invisible(const View& v) { return v.isHidden() || v.alpha() <= 0.01; }

// The text of the band of a web page shown, line by line: the words whose middles lie within
// half a word's height share a line, left to right.
std::string pageText(const WebView& web) {
  const WebPage* page = web.page();
  if (page == nullptr) return {};
  struct Run {
    Rect rect;
    std::string text;
  };
  std::vector<Run> runs;
  for (const WebPage::Word& word : page->words()) runs.push_back({word.box, word.text});
  std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.rect.center().y < b.rect.center().y;
  });
  std::string text;
  for (std::size_t start = 0; start < runs.size();) {
    std::size_t end = start + 1;
    while (end < runs.size() && runs[end].rect.center().y - runs[start].rect.center().y <
                                    std::max(2.0, runs[start].rect.height() / 2))
      ++end;
    std::stable_sort(runs.begin() + static_cast<std::ptrdiff_t>(start),
                     runs.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const auto& a, const auto& b) { return a.rect.minX() < b.rect.minX(); });
    std::string line;
    for (std::size_t i = start; i < end; ++i) line += runs[i].text;
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      if (!text.empty()) text += "\n";
      text += line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    start = end;
  }
  return text;
}

// Whether `a` is painted after (in front of) `b`, neither holding the other.
bool paintedAfter(const View& a, const View& b) {
  std::vector<const View*> upA, upB;
  for (const View* v = &a; v != nullptr; v = v->superview()) upA.push_back(v);
  for (const View* v = &b; v != nullptr; v = v->superview()) upB.push_back(v);
  // Walk down from the common root to where the two lines part.
  auto ia = upA.rbegin();
  auto ib = upB.rbegin();
  if (*ia != *ib) return false;
  while (ia + 1 != upA.rend() && ib + 1 != upB.rend() && *(ia + 1) == *(ib + 1)) {
    ++ia;
    ++ib;
  }
  if (ia + 1 == upA.rend() || ib + 1 == upB.rend()) return false;
  const auto& siblings = (*ia)->subviews();
  auto index = [&](const View* child) {
    return std::find_if(siblings.begin(), siblings.end(),
                        [&](const auto& s) { return s.get() == child; });
  };
  return index(*(ia + 1)) > index(*(ib + 1));
}

// The visible labels inside `v`, in reading order, joined by two spaces; a switch says its
// state.
std::string innerText(View& v, View& root, const Rect& clip, const PictureNamer& nameOf);

// Without the spaces a title may be padded with (" 。").
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class Reader {
 public:
  Reader(View& root, const PictureNamer& nameOf) : root_(root), nameOf_(nameOf) {}

  void read(View& v, const Rect& clip) {
    if (invisible(v)) return;
    const Rect frame = v.convertRectToView(v.bounds(), &root_);
    const Rect seen = intersection(frame, clip);
    const bool clips = v.clipsToBounds() || dynamic_cast<ScrollView*>(&v) != nullptr;
    if (clips && seen.isEmpty()) return;
    if (auto* web = dynamic_cast<WebView*>(&v); web != nullptr && !seen.isEmpty()) {
      if (std::string text = pageText(*web); !text.empty())
        add(ShownItem::Kind::Text, std::move(text), v, frame, seen);
    }
    if (auto* field = dynamic_cast<TextView*>(&v)) {
      if (!seen.isEmpty()) add(ShownItem::Kind::Field, field->text(), v, frame, seen);
      return;
    }
    if (auto* toggle = dynamic_cast<Switch*>(&v)) {
      if (!seen.isEmpty())
        add(ShownItem::Kind::Switch, toggle->isOn() ? "on" : "off", v, frame, seen);
      return;
    }
    if (auto* button = dynamic_cast<Button*>(&v)) {
      std::string title = trimmed(button->currentTitle());
      if (title.empty()) title = innerText(v, root_, clip, nameOf_);
      if (title.empty() && nameOf_) title = nameOf_(v);
      if (!seen.isEmpty() && !title.empty()) add(ShownItem::Kind::Button, title, v, frame, seen);
      return;
    }
    if (dynamic_cast<TableViewCell*>(&v) != nullptr ||
        dynamic_cast<CollectionViewCell*>(&v) != nullptr) {
      const bool row = dynamic_cast<TableViewCell*>(&v) != nullptr;
      std::string text = innerText(v, root_, clip, nameOf_);
      if (!seen.isEmpty() && !text.empty()) {
        add(row ? ShownItem::Kind::Row : ShownItem::Kind::Cell, text, v, frame, seen);
      }
      return;
    }
    if (auto* label = dynamic_cast<Label*>(&v)) {
      if (!seen.isEmpty() && !label->text().empty()) {
        add(ShownItem::Kind::Text, label->text(), v, frame, seen);
      }
    }
    // A picture that shows words is read by them.
    if (auto* picture = dynamic_cast<ImageView*>(&v)) {
      if (!seen.isEmpty() && !picture->accessibilityLabel().empty()) {
        add(ShownItem::Kind::Text, picture->accessibilityLabel(), v, frame, seen);
      }
    }
    const Rect inner = clips ? seen : clip;
    for (const auto& sub : v.subviews()) read(*sub, inner);
    // A person sees that a list or a row of pages goes on; read it after what shows.
    if (auto* scroll = dynamic_cast<ScrollView*>(&v); scroll != nullptr && !seen.isEmpty()) {
      const Size content = scroll->contentSize();
      const Point at = scroll->contentOffset();
      const char* more = at.x + v.bounds().width() < content.width - 1     ? "more to the right"
                         : at.y + v.bounds().height() < content.height - 1 ? "more below"
                                                                           : nullptr;
      if (more != nullptr) {
        add(ShownItem::Kind::More, more, v, {seen.minX(), seen.maxY() - 1, seen.width(), 1}, seen);
      }
    }
  }

  std::vector<ShownItem> items;

 private:
  void add(ShownItem::Kind kind, std::string text, View& view, const Rect& frame,
           const Rect& seen) {
    if (covered(view, seen)) return;
    items.push_back({kind, std::move(text), frame, &view});
  }
  // Something in front takes a finger at the middle of what is seen of `view`: a page over
  // it, a panel over a key.
  bool covered(View& view, const Rect& seen) {
    View* hit = root_.hitTest(seen.center(), nullptr);
    return hit != nullptr && !hit->isDescendantOf(&view) && !view.isDescendantOf(hit) &&
           paintedAfter(*hit, view);
  }
  View& root_;
  const PictureNamer& nameOf_;
};

std::string innerText(View& v, View& root, const Rect& clip, const PictureNamer& nameOf) {
  Reader inner(root, nameOf);
  for (const auto& sub : v.subviews()) inner.read(*sub, clip);
  std::string out;
  for (const ShownItem& item : inner.items) {
    if (!out.empty()) out += "  ";
    out += item.kind == ShownItem::Kind::Switch ? "(" + item.text + ")" : item.text;
  }
  return out;
}

// Top to bottom; items whose middles lie within half the height of the lower of the two
// share a line and are read left to right (a tall item, a page-high text field, must not
// take the rows beside it into its line: they would be read column by column).
void sortForReading(std::vector<ShownItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const ShownItem& a, const ShownItem& b) {
    return a.frame.center().y < b.frame.center().y;
  });
  std::size_t start = 0;
  while (start < items.size()) {
    const ShownItem& first = items[start];
    auto sameLine = [&first](const ShownItem& item) {
      const double reach = std::max(4.0, std::min(first.frame.height(), item.frame.height()) / 2);
      return item.frame.center().y - first.frame.center().y < reach;
    };
    std::size_t end = start + 1;
    while (end < items.size() && sameLine(items[end])) ++end;
    std::stable_sort(
        items.begin() + static_cast<std::ptrdiff_t>(start),
        items.begin() + static_cast<std::ptrdiff_t>(end),
        [](const ShownItem& a, const ShownItem& b) { return a.frame.minX() < b.frame.minX(); });
    start = end;
  }
}

}  // namespace

std::vector<ShownItem> readScreen(View& root, const PictureNamer& nameOf) {
  Reader reader(root, nameOf);
  reader.read(root, root.bounds());
  sortForReading(reader.items);
  return std::move(reader.items);
}

std::string describe(const ShownItem& item) {
  switch (item.kind) {
    case ShownItem::Kind::Button:
      return "[" + item.text + "]";
    case ShownItem::Kind::Switch:
      return "(" + item.text + ")";
    case ShownItem::Kind::Row:
    case ShownItem::Kind::Cell:
      return "· " + item.text;
    case ShownItem::Kind::More:
      return "… " + item.text;
    case ShownItem::Kind::Text:
    case ShownItem::Kind::Field:
      break;
  }
  return item.text;
}

}  // namespace pavona::sim
