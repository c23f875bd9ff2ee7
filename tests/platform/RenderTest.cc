#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Renderer.h"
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

}  // namespace
}  // namespace pavona::platform
