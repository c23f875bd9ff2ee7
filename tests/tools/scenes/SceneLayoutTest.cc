// Every scene laid out (not painted) on every device in both orientations, read for what a
// person would see as broken: text cut by its own frame or by the picture's edge, text under a
// view drawn after it, keys on top of each other, keys of a panel's table missing or off the
// panel, and a keyboard that does not fill the frame its host gives it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLKeyboardBaseView.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/ScrollView.h"
#include "platform/TextMeasurer.h"
#include "platform/TextView.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// Half a point: rounding in the size tables is not a fault.
constexpr double kSlack = 0.5;
// A line's height holds room above and below its glyphs: its middle four fifths are the ink
// of the characters.
constexpr double kInkShare = 0.8;

// Whether `view` paints anything of its own that would hide what lies under it.
bool paints(const View& view) {
  if (paintsGround(view)) return true;
  if (const auto* label = dynamic_cast<const Label*>(&view)) return !label->text().empty();
  return false;
}

bool covers(const Rect& a, const Rect& b) {
  const Rect o = overlap(a, b);
  return o.width() > kSlack && o.height() > kSlack;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x() >= outer.x() - kSlack && inner.y() >= outer.y() - kSlack &&
         inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string describe(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f x %.1f)", r.x(), r.y(), r.width(),
                r.height());
  return text;
}

class Inspector {
 public:
  explicit Inspector(const View& root) : root_(root) {}

  std::vector<std::string> faults;

  void inspect(const View& view) {
    if (!shown(view)) return;
    if (const auto* label = dynamic_cast<const Label*>(&view)) inspectLabel(*label);
    if (const auto* panel = dynamic_cast<const KLKeyboardBaseView*>(&view)) inspectPanel(*panel);
    for (const auto& sub : view.subviews()) inspect(*sub);
  }

 private:
  const View& root_;

  // Where the label's one line of text is drawn, in its own coordinates (before its clip).
  static Rect textRect(const Label& label, Size size) {
    const Rect b = label.bounds();
    double x = b.x();
    if (label.textAlignment() == TextAlignment::Center) x = b.midX() - size.width / 2;
    if (label.textAlignment() == TextAlignment::Right) x = b.maxX() - size.width;
    return {x, b.midY() - size.height / 2, size.width, size.height};
  }

  // What `view` hides of what lies under it: a label without a background only its text.
  Rect coverOf(const View& view) const {
    const auto* label = dynamic_cast<const Label*>(&view);
    if (label == nullptr || label->backgroundColor().alpha > 0.01)
      return view.convertRectToView(view.bounds(), &root_);
    const Size size =
        TextMeasurer::shared()->measure(label->displayedText(), label->displayedFont());
    Rect text = overlap(textRect(*label, size), label->bounds());
    text.size.height = std::min(text.height(), size.height * kInkShare);
    text.origin.y = label->bounds().midY() - text.height() / 2;
    return label->convertRectToView(text, &root_);
  }

  void fault(const View& view, const std::string& what) {
    const auto* label = dynamic_cast<const Label*>(&view);
    faults.push_back((label ? "\"" + label->text() + "\" " : std::string()) + what + " at " +
                     describe(view.convertRectToView(view.bounds(), &root_)));
  }

  void inspectLabel(const Label& label) {
    if (label.text().empty() || label.numberOfLines() != 1) return;
    const Rect b = label.bounds();
    if (b.width() <= 0 || b.height() <= 0) return;
    const Size size = TextMeasurer::shared()->measure(label.displayedText(), label.displayedFont());
    if (size.height * kInkShare > b.height() + kSlack)
      fault(label, "has its text cut at top and bottom");
    const bool truncates = label.lineBreakMode() == LineBreakMode::TruncateHead ||
                           label.lineBreakMode() == LineBreakMode::TruncateMiddle ||
                           label.lineBreakMode() == LineBreakMode::TruncateTail;
    Rect text = textRect(label, size);
    if (truncates || label.adjustsFontSizeToFitWidth()) {
      text = overlap(text, b);
    } else if (size.width > b.width() + kSlack) {
      fault(label, "has its text cut at the sides");
    }
    text = overlap(text, b);
    text.size.height = std::min(text.height(), size.height * kInkShare);
    text.origin.y = b.midY() - text.height() / 2;
    Rect inRoot = label.convertRectToView(text, &root_);
    // Cut by the picture's edge or by a container that clips. Text wholly outside is not
    // shown at all; a list that scrolls shows part of a word at its ends, and what it shows is
    // what the containers around it may cut.
    for (const View* v = label.superview(); v != nullptr; v = v->superview()) {
      const bool scrolls = dynamic_cast<const ScrollView*>(v) != nullptr;
      if (v != &root_ && !v->clipsToBounds() && !scrolls) continue;
      const Rect box = v->convertRectToView(v->bounds(), &root_);
      if (!covers(box, inRoot)) return;
      if (scrolls) {
        inRoot = overlap(inRoot, box);
      } else if (!inside(inRoot, box)) {
        fault(label, v == &root_ ? "runs off the picture" : "is cut by its container");
        return;
      }
      if (v == &root_) break;
    }
    // Under a view drawn after it: a later sibling of the label or of its container.
    const View* level = &label;
    for (int depth = 0; depth < 2 && level->superview() != nullptr; ++depth) {
      const View& parent = *level->superview();
      bool after = false;
      for (const auto& sibling : parent.subviews()) {
        if (sibling.get() == level) {
          after = true;
          continue;
        }
        if (!after || !shown(*sibling) || !paints(*sibling)) continue;
        // A view over all of the text hides it (an open grid, a pop-up); over part of it, it
        // cuts it.
        const Rect over = coverOf(*sibling);
        if (covers(over, inRoot) && !inside(inRoot, over)) {
          fault(label, "lies under a " + std::string(typeid(*sibling).name()));
          return;
        }
      }
      if (&parent == &root_) break;
      level = &parent;
    }
  }

  void inspectPanel(const KLKeyboardBaseView& panel) {
    struct Shown {
      std::string name;
      Rect frame;
    };
    std::vector<Shown> keys;
    const Rect bounds = panel.bounds();
    // A panel the keyboard's own view holds (a plain view: the controller's) spans it: the
    // host's width is the keyboard's.
    if (panel.superview() == &root_ && typeid(root_) == typeid(View) &&
        !inside(root_.bounds(), panel.frame()))
      faults.push_back("the panel " + describe(panel.frame()) + " does not fill the keyboard " +
                       describe(root_.bounds()));
    panel.forEachKey([&](const KLKeyRow& row, Button* key) {
      const std::string name = row.title   ? *row.title
                               : row.image ? *row.image
                                           : "tag " + std::to_string(row.tag);
      if (key == nullptr || key->superview() == nullptr) {
        faults.push_back("key " + name + " is missing");
        return;
      }
      if (!shownUpTo(*key, panel)) return;
      const Rect frame = key->convertRectToView(key->bounds(), &panel);
      if (!inside(frame, bounds))
        faults.push_back("key " + name + " is off the panel at " + describe(frame));
      for (const Shown& other : keys) {
        if (covers(frame, other.frame))
          faults.push_back("keys " + other.name + " and " + name + " overlap");
      }
      keys.push_back({name, frame});
    });
  }
};

// ---- A page around a keyboard, and where scroll views open ------------------------------

// The nearer of `a` and `b` to `root` in paint order: true when `a` is painted first.
bool paintedBefore(const View& a, const View& b) {
  std::vector<const View*> pathA, pathB;
  for (const View* v = &a; v != nullptr; v = v->superview()) pathA.insert(pathA.begin(), v);
  for (const View* v = &b; v != nullptr; v = v->superview()) pathB.insert(pathB.begin(), v);
  size_t i = 0;
  while (i < pathA.size() && i < pathB.size() && pathA[i] == pathB[i]) ++i;
  // One holds the other: the holder paints first.
  if (i == pathA.size() || i == pathB.size()) return i == pathA.size();
  for (const auto& sibling : pathA[i - 1]->subviews()) {
    if (sibling.get() == pathA[i]) return true;
    if (sibling.get() == pathB[i]) return false;
  }
  return false;
}

struct PageParts {
  std::vector<const KLKeyboardBaseView*> panels;
  std::vector<const View*> texts;  // text views outside the panels
  std::vector<const ScrollView*> scrolls;
  std::vector<const Label*> labels;  // every label, in the panels too
  std::vector<const Button*> buttons;
};

void collectPageParts(const View& view, const View& root, PageParts& parts, bool inPanel) {
  if (!shown(view)) return;
  if (const auto* panel = dynamic_cast<const KLKeyboardBaseView*>(&view)) {
    parts.panels.push_back(panel);
    inPanel = true;
  }
  // The host page's text is what a text view holds; labels around a panel are the keyboard's
  // own (the tablet strip), which the label checks read.
  if (!inPanel && dynamic_cast<const TextView*>(&view) != nullptr) parts.texts.push_back(&view);
  if (const auto* scroll = dynamic_cast<const ScrollView*>(&view)) parts.scrolls.push_back(scroll);
  if (const auto* label = dynamic_cast<const Label*>(&view)) parts.labels.push_back(label);
  if (const auto* button = dynamic_cast<const Button*>(&view)) parts.buttons.push_back(button);
  for (const auto& sub : view.subviews()) collectPageParts(*sub, root, parts, inPanel);
}

// Where a page's text is drawn, in root coordinates: a text view's lines from its top inset
// down, a label's line in its middle. Empty when it shows no text.
Rect pageTextRect(const View& view, const View& root) {
  if (const auto* text = dynamic_cast<const TextView*>(&view)) {
    if (text->text().empty()) return {};
    const Rect box = text->bounds().insetBy(5, 8);
    const Size line = TextMeasurer::shared()->measure(text->text(), text->font());
    const double lines = box.width() > 0 ? std::max(1.0, std::ceil(line.width / box.width())) : 1;
    return text->convertRectToView({box.x(), box.y(), box.width(), line.height * lines}, &root);
  }
  const auto& label = static_cast<const Label&>(view);
  if (label.text().empty()) return {};
  const Size size = TextMeasurer::shared()->measure(label.displayedText(), label.displayedFont());
  const Rect b = label.bounds();
  const double h = std::min(b.height(), size.height * kInkShare);
  return label.convertRectToView({b.x(), b.midY() - h / 2, b.width(), h}, &root);
}

// What a person types stays visible above the keyboard: no text of the page the keyboard
// works in lies under a panel painted after it, and the keys rest on the page's bottom edge
// instead of leaving an empty band below them.
void inspectPageAroundKeyboard(const View& root, const PageParts& parts,
                               std::vector<std::string>& faults) {
  // More than this between the lowest key and the bottom of the picture is an empty band.
  constexpr double kBand = 12;
  for (const KLKeyboardBaseView* panel : parts.panels) {
    const Rect area = overlap(panel->convertRectToView(panel->bounds(), &root), root.bounds());
    for (const View* text : parts.texts) {
      if (panel->isDescendantOf(text) || !paintedBefore(*text, *panel)) continue;
      const Rect drawn = pageTextRect(*text, root);
      if (drawn.width() > 0 && covers(area, drawn))
        faults.push_back("text of the page " + describe(drawn) + " lies under the keyboard " +
                         describe(area));
    }
    if (area.maxY() < root.bounds().maxY() - kSlack) continue;
    double lowest = 0;
    panel->forEachKey([&](const KLKeyRow&, Button* key) {
      if (key != nullptr && key->superview() != nullptr && shownUpTo(*key, *panel))
        lowest = std::max(lowest, key->convertRectToView(key->bounds(), &root).maxY());
    });
    if (lowest > 0 && lowest < root.bounds().maxY() - kBand)
      faults.push_back("the keys end " + std::to_string(int(root.bounds().maxY() - lowest)) +
                       " points above the bottom of the keyboard " + describe(area));
  }
}

// A scroll view opened away from its top opens on a whole part of its content: the row of
// pixels along its top edge is one colour, so the edge cuts through nothing drawn.
void inspectScrollOpening(const PageParts& parts, std::vector<std::string>& faults) {
  for (const ScrollView* scroll : parts.scrolls) {
    if (scroll->contentOffset().y <= kSlack || scroll->bounds().width() < 1) continue;
    const Bitmap pixels = Renderer::render(*scroll, 1, Color::whiteColor());
    if (pixels.width == 0 || pixels.height == 0) continue;
    // Colours a channel apart by this much look the same.
    constexpr int kSame = 24;
    auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xff); };
    const std::uint32_t first = pixels.pixel(0, 0);
    for (int x = 1; x < pixels.width; ++x) {
      const std::uint32_t p = pixels.pixel(x, 0);
      if (std::abs(channel(p, 16) - channel(first, 16)) > kSame ||
          std::abs(channel(p, 8) - channel(first, 8)) > kSame ||
          std::abs(channel(p, 0) - channel(first, 0)) > kSame) {
        faults.push_back("a scroll view " + describe(scroll->frame()) + " opens at " +
                         std::to_string(int(scroll->contentOffset().y)) +
                         " through the middle of what it shows");
        break;
      }
    }
  }
}

// A label that shrinks its text to fit and is still too wide at its smallest size is cut with
// an ellipsis: a sentence that needs more room takes a second line instead.
void inspectShrinkingLabels(const PageParts& parts, std::vector<std::string>& faults) {
  for (const Label* label : parts.labels) {
    if (!label->adjustsFontSizeToFitWidth() || label->numberOfLines() != 1) continue;
    if (label->text().empty() || label->bounds().width() <= 0) continue;
    const Size size =
        TextMeasurer::shared()->measure(label->displayedText(), label->displayedFont());
    if (size.width > label->bounds().width() + kSlack)
      faults.push_back("\"" + label->text() + "\" is cut even at its smallest size in " +
                       describe(label->frame()));
  }
}

// A button's title on the button's own colour reads at 4.5 : 1 or more.
void inspectButtonContrast(const PageParts& parts, std::vector<std::string>& faults) {
  constexpr double kReadable = 4.5;
  for (const Button* button : parts.buttons) {
    const Color back = button->backgroundColor();
    const Label& title = button->titleLabel();
    if (back.alpha < 0.99 || title.text().empty() || !shown(title)) continue;
    const double ratio = contrast(title.textColor(), back);
    if (ratio < kReadable)
      faults.push_back("\"" + title.text() + "\" reads at " + std::to_string(ratio) +
                       " : 1 on its button");
  }
}

// Chinese text takes Chinese punctuation: no ASCII ! , : ; ? right after a Chinese character
// (an emoticon such as :) excepted, and a contact's name:number entry, which is data), and a
// text of sentences ends its last one (or leads with a colon into what follows it).
std::string punctuationFault(const std::string& text) {
  const std::vector<char32_t> cps = codePoints(text);
  for (size_t i = 1; i < cps.size(); ++i) {
    if (std::u32string_view(U"!,:;?").find(cps[i]) == std::u32string_view::npos) continue;
    const char32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
    const bool emoticon = next == U')' || next == U'(';
    const bool entry = cps[i] == U':' && next >= U'0' && next <= U'9';
    if (chinese(cps[i - 1]) && !emoticon && !entry) return "has ASCII punctuation in Chinese text";
  }
  const bool sentences = std::find(cps.begin(), cps.end(), U'。') != cps.end();
  if (sentences && std::u32string_view(U"。！？…”：").find(cps.back()) == std::u32string_view::npos)
    return "ends its last sentence without a full stop";
  return {};
}

void inspectPunctuation(const PageParts& parts, std::vector<std::string>& faults) {
  for (const Label* label : parts.labels) {
    if (const std::string fault = punctuationFault(label->text()); !fault.empty())
      faults.push_back("\"" + label->text() + "\" " + fault);
  }
  for (const ScrollView* scroll : parts.scrolls) {
    const auto* text = dynamic_cast<const TextView*>(scroll);
    if (text == nullptr) continue;
    if (const std::string fault = punctuationFault(text->text()); !fault.empty())
      faults.push_back("\"" + text->text() + "\" " + fault);
  }
}

std::vector<std::string> pageFaults(const View& root) {
  PageParts parts;
  collectPageParts(root, root, parts, false);
  std::vector<std::string> faults;
  inspectPageAroundKeyboard(root, parts, faults);
  inspectScrollOpening(parts, faults);
  inspectShrinkingLabels(parts, faults);
  inspectButtonContrast(parts, faults);
  inspectPunctuation(parts, faults);
  return faults;
}

class SceneLayoutTest : public testing::TestWithParam<std::string> {};

TEST_P(SceneLayoutTest, NothingCutOverlappingOrMissing) {
  eachSceneOn(GetParam(), [](const std::string& where, const ScenePicture& picture) {
    Inspector inspector(*picture.root);
    inspector.inspect(*picture.root);
    for (const std::string& fault : inspector.faults) ADD_FAILURE() << where << ": " << fault;
    for (const std::string& fault : pageFaults(*picture.root))
      ADD_FAILURE() << where << ": " << fault;
  });
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SceneLayoutTest, testing::ValuesIn(deviceProfileNames()),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
}  // namespace pavona::scenes
