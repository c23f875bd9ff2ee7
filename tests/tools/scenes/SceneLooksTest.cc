// Every scene on every device in both orientations, painted once and read for what looks
// unfinished or cannot be read: a picture that ends in a wide band of one colour or a list
// scrolled past its content's end, a cell of a strip or list that shows nothing, one list
// shown twice side by side, text too faint against what lies under it or too small to read,
// a button's picture touching its title, a divider line drawn through a button, and ASCII
// colons or parentheses beside Chinese text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Layer.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/ScrollView.h"
#include "platform/TextMeasurer.h"
#include "platform/TextView.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes::looks {
namespace {

using namespace pavona::platform;

// Half a point: rounding in the size tables is not a fault.
constexpr double kSlack = 0.5;

std::string where(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f x %.1f)", r.x(), r.y(), r.width(),
                r.height());
  return text;
}

// A view as painted: in paint order, what of it the containers around it leave on the
// picture (root coordinates), and how opaque it is with its containers.
struct Painted {
  const View* view;
  Rect area;
  double alpha;
};

void collect(const View& view, const View& root, Rect clip, double alpha,
             std::vector<Painted>& out) {
  if (!shown(view)) return;
  alpha *= view.alpha();
  const Rect frame = view.convertRectToView(view.bounds(), &root);
  out.push_back({&view, overlap(frame, clip), alpha});
  if (view.clipsToBounds()) clip = overlap(clip, frame);
  for (const auto& sub : view.subviews()) collect(*sub, root, clip, alpha, out);
}

Color colourOf(std::uint32_t pixel) {
  return Color::rgb255((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
}

// Colours a channel apart by this much look the same.
bool sameColour(std::uint32_t a, std::uint32_t b) {
  constexpr int kSame = 6;
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > kSame) return false;
  }
  return true;
}

// One scene's picture, painted once at one pixel per point over white (as the gallery shows
// it), with its views in paint order.
class Picture {
 public:
  explicit Picture(const View& root)
      : root_(root), bitmap_(Renderer::render(root, 1, Color::whiteColor())) {
    collect(root, root, root.bounds(), 1, painted_);
  }

  std::vector<std::string> faults;

  // A list or page scrolled past the end of its content shows nothing there; one that ends
  // in a band of one colour over more than a quarter of the picture while it is scrolled from
  // its top, or holds more than it shows, leaves empty room where its content should reach. (A
  // page or list that shows all it has from its top ends on its own ground: a one-row settings
  // table, a page of three rows.)
  void checkEnds() {
    for (const Painted& p : painted_) {
      const auto* scroll = dynamic_cast<const ScrollView*>(p.view);
      if (scroll == nullptr) continue;
      const Point offset = scroll->contentOffset();
      const Size content = scroll->contentSize(), size = scroll->bounds().size;
      const bool pastBottom =
          offset.y > kSlack &&
          offset.y + size.height > std::max(content.height, size.height) + kSlack;
      const bool pastRight =
          offset.x > kSlack && offset.x + size.width > std::max(content.width, size.width) + kSlack;
      if (pastBottom || pastRight)
        faults.push_back("page end: a scroll view " + where(p.area) + " is scrolled to (" +
                         std::to_string(int(offset.x)) + ", " + std::to_string(int(offset.y)) +
                         "), past the end of its content " + std::to_string(int(content.width)) +
                         " x " + std::to_string(int(content.height)));
    }
    const int height = bitmap_.height, band = bottomBand();
    constexpr double kBand = 0.25;
    if (band <= kBand * height) return;
    const Rect room{0, double(height - band), double(bitmap_.width), double(band)};
    for (const Painted& p : painted_) {
      const auto* scroll = dynamic_cast<const ScrollView*>(p.view);
      if (scroll == nullptr || overlap(p.area, room).height() < band / 2.0) continue;
      if (p.area.width() < 0.9 * bitmap_.width) continue;
      const Point offset = scroll->contentOffset();
      const bool scrolled = offset.y > kSlack;
      const bool holdsMore =
          scroll->contentSize().height > offset.y + scroll->bounds().height() + kSlack;
      if (!scrolled && !holdsMore) continue;
      faults.push_back("page end: the bottom " + std::to_string(band) + " pt (" +
                       std::to_string(100 * band / height) + " %) are one colour in a list " +
                       where(p.area) + (scrolled ? " scrolled from its top" : " that holds more"));
      return;
    }
  }

  // Every cell a strip or list draws (its border, its ground) has something in it: a word, a
  // title or a picture; and a one-row strip drawn with a border that shows its whole list
  // reaches its end with its cells, instead of leaving a blank box there that reads as an
  // empty cell.
  void checkCells() {
    for (const Painted& p : painted_) {
      const auto* cell = dynamic_cast<const CollectionViewCell*>(p.view);
      if (cell == nullptr || p.area.width() < 1 || p.area.height() < 1) continue;
      if (!showsSomething(*cell) && looksLikeCell(*cell))
        faults.push_back("empty cell: a cell at " + where(p.area) + " shows nothing");
    }
    for (const Painted& p : painted_) {
      const auto* list = dynamic_cast<const CollectionView*>(p.view);
      if (list == nullptr || p.area.width() < 1 || list->contentOffset().x > kSlack) continue;
      if (list->layer().borderWidth <= 0 || list->layer().borderColor.alpha <= 0.01) continue;
      const auto cells = list->visibleCells();
      if (cells.empty()) continue;
      double top = cells.front()->frame().y(), end = 0;
      bool oneRow = true;
      for (const auto& cell : cells) {
        oneRow = oneRow && std::abs(cell->frame().y() - top) <= kSlack;
        end = std::max(end, cell->frame().maxX());
      }
      // Where the strip ends for its cells: its inset keeps them clear of what lies over it.
      const double stripEnd = list->bounds().width() - list->contentInset().right;
      if (oneRow && list->contentSize().width <= stripEnd + kSlack && stripEnd - end > 1)
        faults.push_back("empty cell: the strip " + where(p.area) + " ends its cells " +
                         std::to_string(int(std::lround(stripEnd - end))) +
                         " pt before its end, a blank box");
    }
  }

  // Two lists side by side never show the same entries: one list drawn twice (a symbol list
  // in the bar and the same symbols in a column beside it) says nothing the first did not.
  void checkRepeatedLists() {
    std::vector<std::pair<const Painted*, std::vector<std::string>>> lists;
    for (const Painted& p : painted_) {
      const auto* list = dynamic_cast<const CollectionView*>(p.view);
      if (list == nullptr || p.area.width() < 1 || p.area.height() < 1) continue;
      auto cells = list->visibleCells();
      std::erase_if(cells, [](const auto& cell) { return !shown(*cell); });
      std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        const Rect fa = a->frame(), fb = b->frame();
        return fa.y() != fb.y() ? fa.y() < fb.y() : fa.x() < fb.x();
      });
      std::vector<std::string> words;
      for (const auto& cell : cells) words.push_back(wordsIn(*cell));
      std::erase(words, std::string());
      if (words.size() >= kRepeated) lists.push_back({&p, std::move(words)});
    }
    for (size_t i = 0; i < lists.size(); ++i) {
      for (size_t j = i + 1; j < lists.size(); ++j) {
        const auto& a = lists[i].second;
        const auto& b = lists[j].second;
        if (!std::equal(a.begin(), a.begin() + kRepeated, b.begin())) continue;
        faults.push_back("repeated list: " + where(lists[i].first->area) + " and " +
                         where(lists[j].first->area) + " both show \"" + a[0] + "\", \"" + a[1] +
                         "\", \"" + a[2] + "\" …");
      }
    }
  }

  // Text a person reads is drawn at 9 points or more (pictures drawn in characters aside).
  void checkTextSize() {
    for (const Painted& p : painted_) {
      const auto* label = dynamic_cast<const Label*>(p.view);
      if (label == nullptr || label->numberOfLines() != 1 || p.area.width() < 1 ||
          p.area.height() < 1 || !readable(label->text()))
        continue;
      const double points = label->displayedFont().pointSize;
      if (points + 0.05 >= kSmallestText) continue;
      char figures[32];
      std::snprintf(figures, sizeof figures, "%.1f pt", points);
      faults.push_back("small text: \"" + label->text() + "\" is drawn at " + figures + " at " +
                       where(p.area));
    }
  }

  // A button's picture and its title stand apart: drawn touching, a check box reads as part
  // of its first character and an arrow as part of its word's last.
  void checkImageBesideTitle() {
    for (const Painted& p : painted_) {
      const auto* button = dynamic_cast<const Button*>(p.view);
      if (button == nullptr || p.area.width() < 1) continue;
      const ImageView& image = button->imageView();
      const Label& title = button->titleLabel();
      if (!shown(image) || image.image() == nullptr || !shown(title) || !readable(title.text()))
        continue;
      const Rect picture = image.convertRectToView(image.bounds(), &root_);
      const Rect words = textArea(title);
      if (words.maxY() <= picture.y() || picture.maxY() <= words.y()) continue;
      const double gap = std::max(words.x() - picture.maxX(), picture.x() - words.maxX());
      if (gap + 0.05 >= kImageGap) continue;
      char figures[32];
      std::snprintf(figures, sizeof figures, "%.1f pt", gap);
      faults.push_back("image beside title: \"" + title.text() + "\" stands " + figures +
                       " from its button's picture at " + where(p.area));
    }
  }

  // Text reads at 4.5 : 1 against what lies under it, at 3 : 1 from 18 points up.
  void checkContrast() {
    for (size_t i = 0; i < painted_.size(); ++i) {
      const Painted& p = painted_[i];
      if (const auto* label = dynamic_cast<const Label*>(p.view)) {
        if (label->text().empty()) continue;
        const Rect text = overlap(textArea(*label), p.area);
        const AttributedString shown = label->displayedText();
        for (const TextRun& run : shown.runs()) {
          if (!readable(run.text)) continue;
          const Font font = run.font.value_or(label->displayedFont());
          checkText(i, text, run.color.value_or(label->currentTextColor()), font.pointSize,
                    label->text());
        }
      } else if (const auto* view = dynamic_cast<const TextView*>(p.view)) {
        if (!readable(view->text())) continue;
        const Rect text = overlap(textArea(*view), p.area);
        checkText(i, text, view->textColor(), view->font().pointSize, view->text());
      }
    }
  }

  // A divider (a line a point or so thick, at least 20 long) runs between controls, never
  // through one: drawn through a tile it reads as the tile cut in two. (A line and a button
  // with a sheet painted between them over where they meet, a pop-up over a panel, are not
  // seen together.)
  void checkDividers() {
    for (size_t i = 0; i < painted_.size(); ++i) {
      const Painted& line = painted_[i];
      const Rect a = line.area;
      const double thin = std::min(a.width(), a.height()), across = std::max(a.width(), a.height());
      if (thin <= 0 || thin > 1.5 || across < 20 || !paintsGround(*line.view)) continue;
      if (const auto* label = dynamic_cast<const Label*>(line.view);
          label && !label->text().empty())
        continue;
      for (size_t j = 0; j < painted_.size(); ++j) {
        const Painted& control = painted_[j];
        if (dynamic_cast<const Button*>(control.view) == nullptr) continue;
        if (control.view->isDescendantOf(line.view) || line.view->isDescendantOf(control.view))
          continue;
        const Rect meet = overlap(a, control.area.insetBy(1, 1));
        if (meet.width() <= 0 || sheetBetween(std::min(i, j), std::max(i, j), meet)) continue;
        faults.push_back("divider: a line " + where(a) + " runs through a button " +
                         where(control.area));
        break;
      }
    }
  }

  // Chinese text takes Chinese colons and parentheses: no ASCII : ( ) beside a Chinese
  // character.
  void checkPunctuation() {
    for (const Painted& p : painted_) {
      std::string text;
      if (const auto* label = dynamic_cast<const Label*>(p.view)) text = label->text();
      if (const auto* view = dynamic_cast<const TextView*>(p.view)) text = view->text();
      const std::vector<char32_t> cps = codePoints(text);
      for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] != U':' && cps[i] != U'(' && cps[i] != U')') continue;
        const bool before = i > 0 && hanzi(cps[i - 1]);
        const bool after = i + 1 < cps.size() && hanzi(cps[i + 1]);
        if (before || after) {
          faults.push_back("punctuation: \"" + text + "\" has an ASCII " +
                           std::string(1, static_cast<char>(cps[i])) + " beside Chinese text");
          break;
        }
      }
    }
  }

 private:
  const View& root_;
  Bitmap bitmap_;
  std::vector<Painted> painted_;

  static constexpr size_t kRepeated = 3;      // entries alike at the head of two lists
  static constexpr double kSmallestText = 9;  // points
  static constexpr double kImageGap = 3;      // points between a button's picture and title

  // Whether a view painted after `first` and before `last`, not holding `last`, paints a
  // ground over all of `area`.
  bool sheetBetween(size_t first, size_t last, const Rect& area) const {
    for (size_t k = first + 1; k < last; ++k) {
      const Painted& p = painted_[k];
      if (!paintsGround(*p.view) || painted_[last].view->isDescendantOf(p.view)) continue;
      const Rect& b = p.area;
      if (b.x() <= area.x() + 0.01 && b.y() <= area.y() + 0.01 && b.maxX() >= area.maxX() - 0.01 &&
          b.maxY() >= area.maxY() - 0.01)
        return true;
    }
    return false;
  }

  // The words a cell shows: its first label with text.
  static std::string wordsIn(const View& view) {
    if (!shown(view)) return {};
    if (const auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty())
      return label->text();
    for (const auto& sub : view.subviews())
      if (std::string words = wordsIn(*sub); !words.empty()) return words;
    return {};
  }

  // Chinese characters and Chinese punctuation (the full-width signs of emoticons are not).
  static bool hanzi(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           std::u32string_view(U"、。，：；！？「」『』（）《》“”").find(c) !=
               std::u32string_view::npos;
  }

  // Text with characters drawn in the text's colour (emoji draw in their own).
  static bool readable(const std::string& text) {
    for (char32_t c : codePoints(text)) {
      const bool emoji = (c >= 0x2600 && c <= 0x27BF) || c >= 0x1F000 || c == 0xFE0F;
      if (!emoji && c > U' ') return true;
    }
    return false;
  }

  // Rows of one colour up from the picture's bottom, past an edge line of up to two points.
  int bottomBand() const {
    const int height = bitmap_.height, width = bitmap_.width;
    if (height == 0 || width == 0) return 0;
    auto oneColour = [&](int y, std::uint32_t colour) {
      for (int x = 0; x < width; ++x)
        if (!sameColour(bitmap_.pixel(x, y), colour)) return false;
      return true;
    };
    int best = 0;
    for (int edge = 0; edge <= 2 && edge < height; ++edge) {
      const int bottom = height - 1 - edge;
      const std::uint32_t ground = bitmap_.pixel(0, bottom);
      int y = bottom;
      while (y >= 0 && oneColour(y, ground)) --y;
      best = std::max(best, bottom - y);
    }
    return best;
  }

  // Whether a cell is drawn as one: a border or a ground of its own, or in its subviews.
  static bool looksLikeCell(const View& view) {
    if (!shown(view)) return false;
    if (paintsGround(view)) return true;
    auto bordered = [](const Layer& layer) {
      return !layer.hidden && ((layer.borderWidth > 0 && layer.borderColor.alpha > 0.01) ||
                               layer.backgroundColor.alpha > 0.01);
    };
    if (view.layer().borderWidth > 0 && view.layer().borderColor.alpha > 0.01) return true;
    for (const auto& sub : view.layer().sublayers())
      if (bordered(*sub)) return true;
    for (const auto& sub : view.subviews())
      if (looksLikeCell(*sub)) return true;
    return false;
  }

  static bool showsSomething(const View& view) {
    if (!shown(view)) return false;
    if (const auto* label = dynamic_cast<const Label*>(&view); label && readableOrEmoji(*label))
      return true;
    if (const auto* image = dynamic_cast<const ImageView*>(&view); image && image->image())
      return true;
    for (const auto& sub : view.subviews())
      if (showsSomething(*sub)) return true;
    return false;
  }
  static bool readableOrEmoji(const Label& label) {
    for (char32_t c : codePoints(label.text()))
      if (c > U' ') return true;
    return false;
  }

  // Where a label draws its text, in root coordinates: one line where its alignment puts it,
  // the middle of the line's height; more lines fill its bounds.
  Rect textArea(const Label& label) const {
    const Rect b = label.bounds();
    if (label.numberOfLines() != 1) return label.convertRectToView(b, &root_);
    const Size size = TextMeasurer::shared()->measure(label.displayedText(), label.displayedFont());
    const double w = std::min(size.width, b.width()), h = std::min(size.height * 0.8, b.height());
    double x = b.x();
    if (label.textAlignment() == TextAlignment::Center) x = b.midX() - w / 2;
    if (label.textAlignment() == TextAlignment::Right) x = b.maxX() - w;
    return label.convertRectToView({x, b.midY() - h / 2, w, h}, &root_);
  }
  Rect textArea(const TextView& view) const {
    const Rect box = view.bounds().insetBy(5, 8);
    const Size line = TextMeasurer::shared()->measure(view.text(), view.font());
    const double lines = box.width() > 0 ? std::max(1.0, std::ceil(line.width / box.width())) : 1;
    return view.convertRectToView(
        {box.x(), box.y(), box.width(), std::min(box.height(), line.height * lines)}, &root_);
  }

  // The colour most of `area` shows apart from the text's own (`ink`): the ground under the
  // text. Only ink there: the text's colour.
  Color groundUnder(const Rect& area, const Color& ink) const {
    std::map<std::uint32_t, int> counts;
    std::uint32_t most = 0;
    int best = 0;
    const std::uint32_t inkPixel = (std::uint32_t(std::lround(ink.red * 255)) << 16) |
                                   (std::uint32_t(std::lround(ink.green * 255)) << 8) |
                                   std::uint32_t(std::lround(ink.blue * 255));
    const int x0 = std::max(0, int(std::lround(area.x()))),
              x1 = std::min(bitmap_.width, int(std::lround(area.maxX())));
    const int y0 = std::max(0, int(std::lround(area.y()))),
              y1 = std::min(bitmap_.height, int(std::lround(area.maxY())));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t pixel = bitmap_.pixel(x, y) & 0xffffff;
        if (sameColour(pixel, inkPixel)) continue;
        if (const int n = ++counts[pixel]; n > best) best = n, most = pixel;
      }
    }
    return best > 0 ? colourOf(most) : ink.withAlpha(1);
  }

  void checkText(size_t index, const Rect& text, Color colour, double points,
                 const std::string& words) {
    if (text.width() < 2 || text.height() < 2) return;
    const Painted& p = painted_[index];
    // A view painted later over the text hides or cuts it: the layout sweep's business.
    for (size_t j = index + 1; j < painted_.size(); ++j) {
      const Painted& later = painted_[j];
      if (later.view->isDescendantOf(p.view) || !paintsGround(*later.view)) continue;
      const Rect over = overlap(later.area, text);
      if (over.width() > kSlack && over.height() > kSlack) return;
    }
    const Color ground = groundUnder(text, colour);
    const double a = colour.alpha * p.alpha;
    const Color seen{a * colour.red + (1 - a) * ground.red,
                     a * colour.green + (1 - a) * ground.green,
                     a * colour.blue + (1 - a) * ground.blue, 1};
    const double ratio = contrast(seen, ground), needed = points >= 18 ? 3 : 4.5;
    if (ratio + 0.005 >= needed) return;
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.2f : 1 (%.1f pt, needs %.1f)", ratio, points, needed);
    faults.push_back("contrast: \"" + words + "\" reads at " + figures + " at " + where(text));
  }
};

class SceneLooksTest : public testing::TestWithParam<std::string> {};

TEST_P(SceneLooksTest, PagesEndWhereTheyEndCellsShowSomethingTextReads) {
  eachSceneOn(GetParam(), [](const std::string& scene, const ScenePicture& shot) {
    Picture picture(*shot.root);
    picture.checkEnds();
    picture.checkCells();
    picture.checkContrast();
    picture.checkPunctuation();
    picture.checkRepeatedLists();
    picture.checkTextSize();
    picture.checkImageBesideTitle();
    picture.checkDividers();
    for (const std::string& fault : picture.faults) ADD_FAILURE() << scene << ": " << fault;
  });
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SceneLooksTest, testing::ValuesIn(deviceProfileNames()),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
}  // namespace pavona::scenes::looks
