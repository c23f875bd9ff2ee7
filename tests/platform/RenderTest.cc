#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Painter.h"
#include "platform/Renderer.h"
#include "platform/ScrollView.h"
#include "platform/TextMeasurer.h"
#include "platform/TextView.h"

namespace pavona::platform {
namespace {

using RenderTest = UiFixture;

constexpr std::uint32_t kWhite = 0xffffffff;

// Pixels in [x0, x1) x [y0, y1) (pixel coordinates) that are not `background`.
int inked(const Bitmap& b, int x0, int y0, int x1, int y1, std::uint32_t background = kWhite) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += b.pixel(x, y) != background ? 1 : 0;
  }
  return n;
}

TEST_F(RenderTest, PngHasTheViewsSizeAndInkOnlyWhereTheLabelIs) {
  auto root = std::make_shared<View>(Rect{0, 0, 200, 100});
  root->setBackgroundColor(Color::whiteColor());
  auto label = std::make_shared<Label>(Rect{20, 30, 100, 40});
  label->setText("你好 ab 😀");
  label->setFont(Font::systemFont(20));
  root->addSubview(label);
  auto hidden = std::make_shared<View>(Rect{150, 0, 50, 100});
  hidden->setBackgroundColor(Color::black());
  hidden->setHidden(true);
  root->addSubview(hidden);

  auto path = home_.path() / "label.png";
  ASSERT_TRUE(Renderer::writePng(*root, path, 2));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = Image::fromPngData("label", bytes, 2);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->size(), (Size{200, 100}));

  Bitmap b = Renderer::render(*root, 2);
  ASSERT_EQ(b.width, 400);
  ASSERT_EQ(b.height, 200);
  EXPECT_GT(inked(b, 40, 60, 240, 140), 200);  // the label's frame, in pixels
  EXPECT_EQ(inked(b, 0, 0, 400, 50), 0);       // above it
  EXPECT_EQ(inked(b, 300, 0, 400, 200), 0);    // where the hidden view is
}

// How much of a black pixel is left over white: 0 gone, 255 whole.
int darkness(std::uint32_t pixel) { return 255 - static_cast<int>(pixel & 0xff); }

// A strip of content three times its width: each edge fades only while the content goes on
// past it, the edge taken in by the content inset there (what lies beyond is cleared), and
// nothing away from the edges fades.
TEST_F(RenderTest, ScrollViewFadesOnlyTheEdgesTheContentGoesOnPast) {
  struct Case {
    const char* name;
    double offset;
    double insetRight;
    bool leftFades;
    bool rightFades;
  };
  const Case cases[] = {
      {"at the start", 0, 0, false, true},
      {"in the middle", 100, 0, true, true},
      {"at the end", 200, 0, true, false},
      {"at the start, a key over the right end", 0, 30, false, true},
      {"at the end, a key over the right end", 230, 30, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto strip = std::make_shared<ScrollView>(Rect{0, 0, 100, 20});
    strip->setBackgroundColor(Color::whiteColor());
    strip->setContentSize({300, 20});
    strip->setContentInset({0, 0, 0, c.insetRight});
    strip->setEdgeFadeLength(10);
    auto content = std::make_shared<View>(Rect{0, 0, 300, 20});
    content->setBackgroundColor(Color::black());
    strip->addSubview(content);
    strip->setContentOffset({c.offset, 0});
    const Bitmap b = Renderer::render(*strip, 1);
    const int edge = 100 - static_cast<int>(c.insetRight);
    EXPECT_EQ(darkness(b.pixel(50, 10)), 255);
    EXPECT_EQ(darkness(b.pixel(0, 10)) < 32, c.leftFades);
    EXPECT_EQ(darkness(b.pixel(edge - 1, 10)) < 32, c.rightFades);
    // Half way through the band, half the ink.
    if (c.rightFades) {
      EXPECT_NEAR(darkness(b.pixel(edge - 6, 10)), 140, 30);
      if (c.insetRight > 0) {
        EXPECT_EQ(darkness(b.pixel(edge + 5, 10)), 0);
      }
    }
  }
  // Without a fade length nothing fades.
  auto plain = std::make_shared<ScrollView>(Rect{0, 0, 100, 20});
  plain->setContentSize({300, 20});
  auto content = std::make_shared<View>(Rect{0, 0, 300, 20});
  content->setBackgroundColor(Color::black());
  plain->addSubview(content);
  EXPECT_EQ(darkness(Renderer::render(*plain, 1, Color::whiteColor()).pixel(99, 10)), 255);
}

// A text view writes from its top edge, as one typed into does; a label centres its text.
TEST_F(RenderTest, TextViewTextStartsAtTheTop) {
  auto text = std::make_shared<TextView>(Rect{0, 0, 200, 300});
  text->setText("你好");
  text->setFont(Font::systemFont(20));
  Bitmap b = Renderer::render(*text, 1);
  EXPECT_GT(inked(b, 0, 0, 200, 40), 50);
  EXPECT_EQ(inked(b, 0, 60, 200, 300), 0);
}

TEST_F(RenderTest, CornersBordersAndStretchedImagesKeepTheirEdges) {
  // A 20 x 20 image: a 4-point black frame around white, stretched to 100 x 40.
  auto art = std::make_shared<View>(Rect{0, 0, 20, 20});
  art->setBackgroundColor(Color::whiteColor());
  art->layer().borderWidth = 4;
  art->layer().borderColor = Color::black();
  auto image = Renderer::snapshot(*art, 1)->resizableWithCapInsets({4, 4, 4, 4});
  auto root = std::make_shared<View>(Rect{0, 0, 120, 60});
  auto view = std::make_shared<ImageView>(Rect{10, 10, 100, 40});
  view->setImage(image);
  root->addSubview(view);
  auto round = std::make_shared<View>(Rect{0, 0, 20, 20});
  round->setBackgroundColor(Color::redColor());
  round->layer().cornerRadius = 10;
  root->addSubview(round);

  Bitmap b = Renderer::render(*root, 1, Color::whiteColor());
  const std::uint32_t black = 0xff000000;
  EXPECT_EQ(b.pixel(11, 30), black);  // left edge: 4 points wide, not stretched
  EXPECT_EQ(b.pixel(13, 30), black);
  EXPECT_EQ(b.pixel(15, 30), kWhite);  // the stretched middle
  EXPECT_EQ(b.pixel(108, 30), black);  // right edge
  EXPECT_EQ(b.pixel(60, 12), black);   // top edge
  EXPECT_EQ(b.pixel(60, 16), kWhite);
  EXPECT_EQ(b.pixel(0, 0), kWhite);  // outside the rounded corner
  EXPECT_EQ(b.pixel(10, 10), 0xffff0000u);
}

TEST_F(RenderTest, StretchedImagesHaveNoHolesOrHairlines) {
  // Grey over a black background, drawn from caps that overlap (top + bottom > height) and
  // from caps whose inner edges fall inside a device pixel.
  auto art = std::make_shared<View>(Rect{0, 0, 20, 20});
  art->setBackgroundColor(Color::rgb255(128, 128, 128));
  auto base = Renderer::snapshot(*art, 1);
  const std::uint32_t grey = Renderer::render(*art, 1).pixel(10, 10);
  struct Case {
    EdgeInsets caps;
    Rect frame;
    double scale;
  };
  for (const Case& c : {Case{{10, 4, 10.5, 4}, {0, 0, 40, 60}, 2},
                        Case{{6.3, 6.3, 6.3, 6.3}, {0.25, 0.25, 33.3, 33.3}, 3}}) {
    auto root = std::make_shared<View>(Rect{0, 0, 40, 60});
    root->setBackgroundColor(Color::black());
    auto view = std::make_shared<ImageView>(c.frame);
    view->setImage(base->resizableWithCapInsets(c.caps));
    root->addSubview(view);
    Bitmap b = Renderer::render(*root, c.scale);
    const int x0 = static_cast<int>(std::ceil(c.frame.x() * c.scale)) + 1;
    const int x1 = static_cast<int>(c.frame.maxX() * c.scale) - 1;
    const int y0 = static_cast<int>(std::ceil(c.frame.y() * c.scale)) + 1;
    const int y1 = static_cast<int>(c.frame.maxY() * c.scale) - 1;
    int holes = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) holes += b.pixel(x, y) != grey;
    EXPECT_EQ(holes, 0) << "caps " << c.caps.top << " at scale " << c.scale;
  }
}

// Digits, '#' and '*' are also in the colour emoji font (for keycaps); text must not take them
// from there, where they are as wide as pictures and ignore the text's colour.
TEST_F(RenderTest, DigitsAndLatinTextKeepTheirWidthAndColour) {
  const Font font = Font::systemFont(20);
  for (const char* text : {"0123456789", "2015-03-07 02:05", "abc ABC xyz", "#*+%="}) {
    SCOPED_TRACE(text);
    auto root = std::make_shared<View>(Rect{0, 0, 600, 40});
    root->setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<Label>(Rect{0, 0, 600, 40});
    label->setText(text);
    label->setFont(font);
    label->setTextColor(Color::redColor());
    root->addSubview(label);
    Bitmap b = Renderer::render(*root, 1);
    int left = b.width, right = -1;
    bool red = false;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const std::uint32_t p = b.pixel(x, y);
        if (p == kWhite) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        red = red || p == 0xffff0000u;
      }
    }
    ASSERT_GE(right, left);
    // The measurer gives such text half the point size a character; the font is near that.
    EXPECT_LE(right - left + 1, TextMeasurer::shared()->measure(text, font).width * 1.3);
    EXPECT_TRUE(red);
  }
}

struct LabelCase {
  const char* text;
  double width;
  double size;
  TextAlignment alignment;
  LineBreakMode mode;
};

// Mixed Chinese, Latin, digits and emoji, fitting or not, in every alignment and mode: the
// label's rectangle holds all of its ink, at every scale a phone paints at.
TEST_F(RenderTest, OneLineLabelOfMixedTextLeavesNoInkOutsideItsFrame) {
  using TA = TextAlignment;
  using LB = LineBreakMode;
  const LabelCase cases[] = {
      {"李四:13800138000", 130, 20, TA::Center, LB::TruncateTail},
      {"李四:13800138000", 122, 20, TA::Center, LB::TruncateTail},
      {"张三", 65, 20, TA::Center, LB::TruncateTail},
      {"12:30", 45, 20, TA::Center, LB::TruncateTail},
      {"2015年3月7日 14:05", 90, 20, TA::Left, LB::TruncateTail},
      {"hello 世界 😀👍 123", 80, 18, TA::Right, LB::TruncateHead},
      {"😀😃😄😁😆😅😂🤣", 60, 20, TA::Center, LB::TruncateMiddle},
      {"Wi-Fi 密码 0000", 70, 17, TA::Left, LB::Clip},
      {"Wi-Fi 密码 0000", 70, 17, TA::Center, LB::WordWrap},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100, 20, TA::Right, LB::CharWrap},
      {"#*0123456789", 200, 20, TA::Center, LB::TruncateTail},
  };
  for (double scale : {1.0, 2.0, 3.0}) {
    for (const LabelCase& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width) + " at scale " +
                   std::to_string(scale));
      auto root = std::make_shared<View>(Rect{0, 0, 400, 60});
      root->setBackgroundColor(Color::whiteColor());
      const Rect frame{100, 10, c.width, 40};
      auto label = std::make_shared<Label>(frame);
      label->setText(c.text);
      label->setFont(Font::systemFont(c.size));
      label->setTextAlignment(c.alignment);
      label->setLineBreakMode(c.mode);
      root->addSubview(label);
      Bitmap b = Renderer::render(*root, scale);
      const int x0 = static_cast<int>(std::floor(frame.minX() * scale));
      const int x1 = static_cast<int>(std::ceil(frame.maxX() * scale));
      const int y0 = static_cast<int>(std::floor(frame.minY() * scale));
      const int y1 = static_cast<int>(std::ceil(frame.maxY() * scale));
      const int all = inked(b, 0, 0, b.width, b.height);
      EXPECT_GT(inked(b, x0, y0, x1, y1), 0);
      EXPECT_EQ(all - inked(b, x0, y0, x1, y1), 0);
    }
  }
}

// The pixel columns [x0, x1) of two bitmaps of the same size are the same.
bool sameColumns(const Bitmap& a, const Bitmap& b, int x0, int x1) {
  for (int y = 0; y < a.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

Bitmap paintLabel(const std::string& text, double width, TextAlignment alignment,
                  LineBreakMode mode) {
  auto root = std::make_shared<View>(Rect{0, 0, 300, 40});
  root->setBackgroundColor(Color::whiteColor());
  auto label = std::make_shared<Label>(Rect{0, 0, width, 40});
  label->setText(text);
  label->setFont(Font::systemFont(20));
  label->setTextAlignment(alignment);
  label->setLineBreakMode(mode);
  root->addSubview(label);
  return Renderer::render(*root, 2);
}

// A label that does not fit keeps the end its mode keeps and shortens the other into "…",
// as a phone does; a clipping label cuts the text at its edge.
TEST_F(RenderTest, OneLineLabelThatDoesNotFitTruncatesByItsLineBreakMode) {
  const std::string text = "李四:13800138000";
  const double width = 122;
  const double whole = TextMeasurer::shared()->measure(text, Font::systemFont(20)).width;
  ASSERT_GT(whole, width + 20);
  const int edge = static_cast<int>(width * 2);

  // Tail: the head is drawn as in a label wide enough, the end is different (the ellipsis).
  const Bitmap tail = paintLabel(text, width, TextAlignment::Left, LineBreakMode::TruncateTail);
  const Bitmap full = paintLabel(text, 300, TextAlignment::Left, LineBreakMode::TruncateTail);
  EXPECT_TRUE(sameColumns(tail, full, 0, 80));
  EXPECT_FALSE(sameColumns(tail, full, 80, edge));
  EXPECT_GT(inked(tail, edge - 40, 0, edge, 80), 0) << "the shortened text fills the width";

  // Head: the end is kept, right-aligned at the label's edge like the whole text in a label
  // that ends at the same place.
  const Bitmap head = paintLabel(text, width, TextAlignment::Right, LineBreakMode::TruncateHead);
  const Bitmap ending = paintLabel("38000", width, TextAlignment::Right, LineBreakMode::Clip);
  EXPECT_TRUE(sameColumns(head, ending, edge - 40, edge));
  EXPECT_EQ(inked(head, edge, 0, 600, 80), 0);

  // Clip: the text as in a wide label, cut at the edge.
  const Bitmap clip = paintLabel(text, width, TextAlignment::Left, LineBreakMode::Clip);
  EXPECT_TRUE(sameColumns(clip, full, 0, edge - 1));
  EXPECT_EQ(inked(clip, edge, 0, 600, 80), 0);
}

// A frame as wide as the measurer says holds the whole text: nothing is shortened.
TEST_F(RenderTest, TextMeasuredWidthHoldsTheDrawnText) {
  for (const char* text : {"李四:13800138000", "hello", "12:30", "😀 ok", "Wi-Fi 密码", "……"}) {
    for (double size : {14.0, 18.0, 20.0, 30.0}) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
      const Font font = Font::named("HelveticaNeue-Light", size);
      const double w = std::ceil(TextMeasurer::shared()->measure(text, font).width);
      auto paint = [&](double width) {
        auto root = std::make_shared<View>(Rect{0, 0, 400, 50});
        root->setBackgroundColor(Color::whiteColor());
        auto label = std::make_shared<Label>(Rect{0, 0, width, 50});
        label->setText(text);
        label->setFont(font);
        root->addSubview(label);
        return Renderer::render(*root, 3);
      };
      EXPECT_TRUE(sameColumns(paint(w), paint(400), 0, 1200));
    }
  }
}

// A view that draws one drawing of bad geometry between two good ones.
class BadDrawing final : public View {
 public:
  BadDrawing(Rect frame, std::function<void(Painter&)> bad) : View(frame), bad_(std::move(bad)) {}
  void draw(Painter& painter) const override {
    painter.fillRect({0, 0, 10, 10}, Color::black());
    bad_(painter);
    painter.fillRect({10, 0, 10, 10}, Color::black());
  }

 private:
  std::function<void(Painter&)> bad_;
};

// No drawing spoils another: a NaN, a denormal, an infinite or absurd box, line, radius, font
// or colour is skipped, and the drawings after it, in the same view and in its siblings, show.
TEST_F(RenderTest, ADrawingOfBadGeometrySpoilsNoOther) {
  const double nan = std::nan(""), inf = HUGE_VAL, tiny = 4.9e-324;
  struct Case {
    const char* what;
    std::function<void(Painter&)> bad;
  };
  const std::vector<Case> cases = {
      {"a box that is not a number",
       [=](Painter& p) {
         p.fillRect({nan, 0, 5, 5}, Color::black());
       }},
      {"an ellipse of a denormal size",
       [=](Painter& p) {
         p.fillEllipse({0, 0, tiny, tiny}, Color::black());
       }},
      {"an ellipse past any screen",
       [=](Painter& p) {
         p.fillEllipse({0, 0, 1e300, 1e300}, Color::black());
       }},
      {"an infinite stroke",
       [=](Painter& p) {
         p.strokeRect({0, 0, 5, 5}, Color::black(), inf);
       }},
      {"a denormal line",
       [=](Painter& p) {
         p.drawLine({0, 0}, {5, 5}, Color::black(), tiny);
       }},
      {"a radius that is not a number",
       [=](Painter& p) {
         p.fillRect({0, 0, 5, 5}, Color::black(), nan);
       }},
      {"a colour that is not a number",
       [=](Painter& p) {
         p.fillRect({0, 0, 5, 5}, Color{nan, 0, 0, 1});
       }},
      {"text in a denormal box",
       [=](Painter& p) {
         p.drawText(AttributedString("字"), {0, 0, tiny, tiny}, {});
       }},
      {"text of an infinite size",
       [=](Painter& p) {
         p.drawText(AttributedString("字"), {0, 0, 5, 5}, {Font::systemFont(inf)});
       }},
      {"pixels stretched to a denormal box",
       [=](Painter& p) {
         p.drawPixels(Bitmap{1, 1, {0xff000000u}}, {0, 0, tiny, tiny});
       }},
      {"pixels that say more than they hold",
       [=](Painter& p) {
         p.drawPixels(Bitmap{4, 4, {0xff000000u}}, {0, 0, 5, 5});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = std::make_shared<View>(Rect{0, 0, 40, 20});
    root->setBackgroundColor(Color::whiteColor());
    root->addSubview(std::make_shared<BadDrawing>(Rect{0, 0, 20, 10}, c.bad));
    auto sibling = std::make_shared<View>(Rect{0, 10, 40, 10});
    sibling->setBackgroundColor(Color::black());
    root->addSubview(sibling);
    const Bitmap b = Renderer::render(*root, 1);
    EXPECT_EQ(b.pixel(15, 5), 0xff000000u) << "the drawing after it";
    EXPECT_EQ(b.pixel(30, 15), 0xff000000u) << "a sibling view";
    EXPECT_EQ(b.pixel(30, 5), kWhite);
  }
}

}  // namespace
}  // namespace pavona::platform
