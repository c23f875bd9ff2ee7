/*
 * Tests of the view tree and what sits next to it: coordinate conversion and hit testing,
 * autoresizing and layout on the run loop, the fixture's zero-size check, label shrink-to-fit and
 * its kept fit, recorded animations, button state fallback, bundle images chosen by screen scale,
 * and the screen and environment. Each test relies on UiFixture to reset the main loop, the
 * environment, the image cache and the shared text measurer. Tests that swap in a shared measurer
 * or a main bundle put the previous one back themselves.
 */
#include <fstream>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Bundle.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/TextMeasurer.h"

namespace pavona::platform {
namespace {

using ViewTreeTest = UiFixture;

TEST_F(ViewTreeTest, CoordinatesFollowFramesAndScrollOffsets) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto panel = std::make_shared<View>(Rect{10, 100, 300, 200});
  auto key = std::make_shared<View>(Rect{20, 30, 40, 50});
  root->addSubview(panel);
  panel->addSubview(key);
  // The key's origin is (20, 30) inside a panel placed at (10, 100), so it lies at (30, 130) in
  // the root.
  EXPECT_EQ(key->convertPointToView({0, 0}, root.get()), (Point{30, 130}));
  EXPECT_EQ(root->convertPointToView({30, 130}, key.get()), (Point{0, 0}));
  // The panel scrolls its content 15 points left: the key moves with it.
  panel->setBounds({15, 0, 300, 200});
  // A bounds origin of 15 shifts the panel's content: 30 - 15 = 15 in the root, while the y stays
  // at 130.
  EXPECT_EQ(key->convertPointToView({0, 0}, root.get()), (Point{15, 130}));
  // A frame is in the parent's content coordinates, so the panel's scroll leaves the key's rect
  // unchanged there.
  EXPECT_EQ(key->convertRectToView(key->bounds(), panel.get()), (Rect{20, 30, 40, 50}));
  // Root x 16 is panel x 6, which is content x 6 + 15 = 21. That lies inside the key's span from
  // 20 to 60.
  EXPECT_EQ(root->hitTest({16, 131}, nullptr), key.get());
  EXPECT_EQ(root->hitTest({31, 131}, nullptr), key.get());
  // Root x 56 is content x 71, past the key's right edge at 60, so the panel itself is hit.
  EXPECT_EQ(root->hitTest({56, 131}, nullptr), panel.get());
}

TEST_F(ViewTreeTest, HitTestSkipsHiddenNonInteractiveAndTransparentViewsAndPrefersTheFront) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto back = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto front = std::make_shared<View>(Rect{0, 0, 100, 100});
  root->addSubview(back);
  root->addSubview(front);
  // The last subview added is frontmost, so it wins where views overlap.
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), front.get());
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), back.get());
  front->setHidden(false);
  front->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), back.get());
  front->setUserInteractionEnabled(true);
  front->setAlpha(0);
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), back.get());
  // A label takes no touches of its own: they reach the view behind it.
  auto label = std::make_shared<Label>(Rect{0, 0, 50, 50});
  root->addSubview(label);
  EXPECT_EQ(root->hitTest({5, 5}, nullptr), back.get());
  // The point lies outside the 100-wide root, so nothing is hit, not even the root.
  EXPECT_EQ(root->hitTest({150, 5}, nullptr), nullptr);
  root->bringSubviewToFront(back.get());
  // Raising a view moves it to the end of subviews(), the frontmost place.
  EXPECT_EQ(root->subviews().back(), back);
}

TEST_F(ViewTreeTest, TagsAutoresizingAndLayoutOnTheRunLoop) {
  struct Counting : View {
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  auto root = std::make_shared<Counting>(Rect{0, 0, 320, 216});
  auto bar = std::make_shared<View>(Rect{0, 0, 320, 40});
  bar->setAutoresizingMask(AutoresizingFlexibleWidth);
  auto corner = std::make_shared<View>(Rect{280, 176, 40, 40});
  corner->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
  corner->setTag(7);
  root->addSubview(bar);
  bar->addSubview(std::make_shared<View>());
  root->addSubview(corner);
  EXPECT_EQ(root->viewWithTag(7), corner.get());
  EXPECT_EQ(root->viewWithTag(8), nullptr);

  // The width grows by 248 and the height shrinks by 54. The flexible-width bar widens from 320 to
  // 568. The corner's flexible left and top margins absorb the change: x 280 + 248 = 528 and y 176
  // - 54 = 122.
  root->setFrame({0, 0, 568, 162});
  EXPECT_EQ(bar->frame(), (Rect{0, 0, 568, 40}));
  EXPECT_EQ(corner->frame(), (Rect{528, 122, 40, 40}));
  // Resizing moved the subviews by their masks without calling layoutSubviews.
  EXPECT_EQ(root->layouts, 0);
  root->setNeedsLayout();
  loop().runPending();
  EXPECT_EQ(root->layouts, 1);
  // A second pass finds no layout pending, so the count stays at one.
  loop().runPending();
  EXPECT_EQ(root->layouts, 1);
}

TEST_F(ViewTreeTest, AViewThatShowsSomethingAtZeroSizeIsFound) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 216});
  // Only the topmost view of a zero-sized branch is reported, so the label inside it is not listed
  // separately.
  auto bar = std::make_shared<View>(Rect{0, 0, 320, 0});  // holds a label: reported alone
  auto word = std::make_shared<Label>();
  word->setText("词");
  bar->addSubview(word);
  auto spacer = std::make_shared<View>();  // shows nothing
  auto hidden = std::make_shared<Label>();
  hidden->setText("藏");
  hidden->setHidden(true);
  auto fine = std::make_shared<Label>(Rect{0, 50, 40, 20});
  fine->setText("好");
  for (auto& v :
       {bar, spacer, std::static_pointer_cast<View>(hidden), std::static_pointer_cast<View>(fine)})
    root->addSubview(v);
  auto found = zeroSizedViews(*root);
  ASSERT_EQ(found.size(), 1u);
  // rfind at position 0 tests for a prefix: the message starts "view has size 320" and the height
  // follows.
  EXPECT_EQ(found[0].rfind("view has size 320", 0), 0u) << found[0];
  root->setFrame({});  // a tree without size is not on screen
  EXPECT_TRUE(zeroSizedViews(*root).empty());
  root->setFrame({0, 0, 320, 216});
  bar->setFrame({0, 0, 320, 30});
  // Once the bar has height, the label inside it still has its default, sizeless frame and is
  // reported instead.
  EXPECT_EQ(zeroSizedViews(*root).size(), 1u);  // now the label inside it
  word->setFrame(bar->bounds());
  EXPECT_TRUE(zeroSizedViews(*root).empty());

  // The fixture looks when a tree goes.
  EXPECT_NONFATAL_FAILURE(
      {
        auto tree = std::make_shared<View>(Rect{0, 0, 100, 100});
        auto label = std::make_shared<Label>();
        label->setText("零");
        tree->addSubview(label);
      },
      "label \"零\" has size 0");
}

// A label that shrinks its text to fit shrinks the runs with a font of their own by the same
// factor (a large bold head before the rest), so that the whole line fits instead of being cut.
TEST_F(ViewTreeTest, ALabelThatShrinksToFitShrinksEveryRun) {
  auto label = std::make_shared<Label>(Rect{0, 0, 120, 40});
  label->setFont(Font::systemFont(20));
  label->setAdjustsFontSizeToFitWidth(true);
  AttributedString text;
  text.append({"死", Font::boldSystemFont(30), std::nullopt, false});
  text.append({"你也哦最建立高密", std::nullopt, std::nullopt, false});
  label->setAttributedText(text);
  const AttributedString shown = label->displayedText();
  // The scale is the displayed point size over the 20 that was set, below 1 because the text had
  // to shrink.
  const double scale = label->displayedFont().pointSize / 20;
  EXPECT_LT(scale, 1);
  ASSERT_TRUE(shown.runs()[0].font.has_value());
  // The bold head run keeps its own font, shrunk by that same scale, e.g. 30 × 0.8 = 24 if the
  // displayed size is 16.
  EXPECT_NEAR(shown.runs()[0].font->pointSize, 30 * scale, 1e-9);
  // The shrunk runs, measured with the label's displayed font as the default, fit the 120-point
  // width.
  EXPECT_LE(TextMeasurer::shared()->measure(shown, label->displayedFont()).width, 120);

  label->setFrame({0, 0, 400, 40});  // room enough: nothing shrinks
  EXPECT_EQ(label->displayedFont().pointSize, 20);
  EXPECT_EQ(label->displayedText(), text);
}

// A fit is worked out once and kept while the text, font, width, smallest scale and measurer
// stay: one label taken through a sweep of them shows at each step what a fresh label with
// the same properties shows, and asking again measures nothing.
TEST_F(ViewTreeTest, ALabelsKeptFitIsTheFitOfAFreshLabel) {
  // A measurer with simple arithmetic: width is UTF-8 bytes × point size × perByte, and height is
  // the point size. calls is mutable so the const measure methods can count how often they run.
  class CountingMeasurer : public TextMeasurer {
   public:
    explicit CountingMeasurer(double perByte) : perByte_(perByte) {}
    Size measure(std::string_view text, const Font& font) const override {
      ++calls;
      return {static_cast<double>(text.size()) * font.pointSize * perByte_, font.pointSize};
    }
    Size measure(const AttributedString& text, const Font& font) const override {
      ++calls;
      double width = 0;
      for (const TextRun& run : text.runs())
        width +=
            static_cast<double>(run.text.size()) * run.font.value_or(font).pointSize * perByte_;
      return {width, font.pointSize};
    }
    double perByte() const { return perByte_; }
    mutable int calls = 0;

   private:
    double perByte_;
  };
  AttributedString headed;
  headed.append({"死", Font::boldSystemFont(30), std::nullopt, false});
  headed.append({"你也哦", std::nullopt, std::nullopt, false});
  struct Step {
    std::optional<std::string> plain;  // else the headed text
    double width;
    double pointSize;
    double minimumScale;
    double perByte;  // the measurer: a new one when this changes
  };
  // Most steps change one property from the step before. For example, "你好" is 6 bytes: 6 × 20 ×
  // 0.3 = 36 fits in 200. The eight-character text is 24 bytes: 24 × 20 × 0.3 = 144, which fits in
  // 200 but not in 60. The last step repeats the one before it unchanged.
  const Step steps[] = {
      {"你好", 200, 20, 0, 0.3},
      {"你好世界你好世界", 200, 20, 0, 0.3},
      {"你好世界你好世界", 60, 20, 0, 0.3},
      {"你好世界你好世界", 60, 20, 0.5, 0.3},
      {"你好世界你好世界", 60, 24, 0.5, 0.3},
      {"你好世界你好世界", 60, 24, 0.5, 0.1},
      {std::nullopt, 60, 24, 0.5, 0.1},
      {std::nullopt, 90, 24, 0.5, 0.1},
      {std::nullopt, 90, 24, 0, 0.1},
      {"", 90, 24, 0, 0.1},
      {"你好世界你好世界", 1, 24, 0, 0.1},
      {"你好世界你好世界", 1, 24, 0, 0.1},
  };
  auto kept = std::make_shared<Label>();
  kept->setAdjustsFontSizeToFitWidth(true);
  std::shared_ptr<CountingMeasurer> measurer;
  auto previous = TextMeasurer::shared();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.plain.value_or("(headed)") + " in " + std::to_string(step.width));
    // A change of perByte installs a new measurer, so the kept label must notice that its measurer
    // changed and not reuse the old fit.
    if (!measurer || measurer->perByte() != step.perByte) {
      measurer = std::make_shared<CountingMeasurer>(step.perByte);
      TextMeasurer::setShared(measurer);
    }
    // A fresh label each step gives the reference: a fit worked out from scratch with the same
    // properties.
    auto fresh = std::make_shared<Label>();
    fresh->setAdjustsFontSizeToFitWidth(true);
    // Both labels get the same setters in the same order, so any difference comes from what the
    // kept label held on to.
    for (Label* label : {kept.get(), fresh.get()}) {
      if (step.plain)
        label->setText(*step.plain);
      else
        label->setAttributedText(headed);
      label->setFrame({0, 0, step.width, 30});
      label->setFont(Font::systemFont(step.pointSize));
      label->setMinimumScaleFactor(step.minimumScale);
    }
    const Font font = kept->displayedFont();
    const AttributedString text = kept->displayedText();
    EXPECT_EQ(font, fresh->displayedFont());
    EXPECT_EQ(text, fresh->displayedText());
    // The count is taken after both labels have been read. Reading the kept label again must then
    // cost no measuring at all.
    const int calls = measurer->calls;
    EXPECT_EQ(kept->displayedFont(), font);
    EXPECT_EQ(kept->displayedText(), text);
    EXPECT_EQ(measurer->calls, calls);
  }
  // The label's measurer is shared and global, so the one that was in place before this test is
  // put back.
  TextMeasurer::setShared(previous);
}

TEST_F(ViewTreeTest, AnimationsApplyAtOnceAndRecordTheirDuration) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool done = false;
  // Animations are not stepped over time here. The block applies at once, the completion runs with
  // true, and the duration is only recorded.
  View::animate(
      0.25, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
  EXPECT_EQ(v->alpha(), 0);
  EXPECT_TRUE(done);
  ASSERT_EQ(View::recordedAnimations().size(), 1u);
  EXPECT_EQ(View::recordedAnimations()[0].duration, 0.25);
}

TEST_F(ViewTreeTest, ButtonStatesFallBackToTheirParts) {
  auto b = Button::create();
  b->setTitle("a");
  b->setTitle("hi", ControlStateHighlighted);
  b->setTitleColor(Color::redColor(), ControlStateSelected);
  EXPECT_EQ(b->currentTitle(), "a");
  b->setHighlighted(true);
  EXPECT_EQ(b->currentTitle(), "hi");
  EXPECT_EQ(b->titleLabel().text(), "hi");
  // With both states set and no title of their own, the title falls back to the highlighted one
  // and the colour to the selected one.
  b->setSelected(true);  // highlighted + selected: no own title, the highlighted one
  EXPECT_EQ(b->currentTitle(), "hi");
  EXPECT_EQ(b->currentTitleColor(), Color::redColor());
  b->setHighlighted(false);
  EXPECT_EQ(b->currentTitle(), "a");
  // Asking for one state's title gives what was set for exactly that state, with no fallback.
  EXPECT_EQ(b->title(ControlStateSelected), std::nullopt);
}

// Writes a file holding only the PNG signature and an IHDR chunk: length 13, type, width, height,
// bit depth 8, colour type 6, and three zero method bytes. Four zero bytes sit where the CRC goes.
// The size must come from the header alone.
void writePngHeader(const std::filesystem::path& path, uint32_t w, uint32_t h) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes += std::string("\0\0\0\x0dIHDR", 8);
  for (uint32_t v : {w, h}) {
    // Each dimension is written big-endian, shifting by 24, 16, 8 and then 0.
    for (int s = 24; s >= 0; s -= 8) bytes += static_cast<char>((v >> s) & 0xff);
  }
  bytes += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(ViewTreeTest, BundleImagesPreferTheScreenScale) {
  auto dir = home_.path() / "bundle";
  std::filesystem::create_directories(dir);
  writePngHeader(dir / "key.png", 20, 30);
  writePngHeader(dir / "key@2x.png", 40, 60);
  writePngHeader(dir / "key@3x.png", 60, 90);
  writePngHeader(dir / "plain.png", 8, 8);
  std::ofstream(dir / "broken.png") << "not a png";
  auto previous = Bundle::setMain(std::make_shared<Bundle>(dir));

  struct Case {
    DeviceProfile device;
    const char* name;
    double scale;
    Size size;
  };
  // Sizes are in points. The @2x file's 40 × 60 pixels at scale 2 and the @3x file's 60 × 90 at
  // scale 3 both give 20 × 30. "plain" has only a 1x file, and a name given with ".png" still
  // finds the scaled variant.
  for (const Case& c : {Case{DeviceProfile::iPhone6(), "key", 2, {20, 30}},
                        Case{DeviceProfile::iPhone6Plus(), "key", 3, {20, 30}},
                        Case{DeviceProfile::iPhone6Plus(), "plain", 1, {8, 8}},
                        Case{DeviceProfile::iPhone6(), "key.png", 2, {20, 30}}}) {
    SCOPED_TRACE(c.name);
    Environment::apply(c.device);
    // The cache is cleared after each device change, so the lookup runs again for the new scale.
    Image::clearCache();
    auto img = Image::named(c.name);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->scale(), c.scale);
    EXPECT_EQ(img->size(), c.size);
  }
  EXPECT_EQ(Image::named("missing"), nullptr);
  // A file with the right name that is not a PNG yields no image, the same as a missing one.
  EXPECT_EQ(Image::named("broken"), nullptr);
  auto stretch = Image::named("key")->resizableWithCapInsets({14, 9, 14, 9});
  EXPECT_TRUE(stretch->resizable());
  EXPECT_EQ(stretch->capInsets(), (EdgeInsets{14, 9, 14, 9}));
  Bundle::setMain(previous);
}

TEST_F(ViewTreeTest, ScreenBoundsFollowOrientationAndFullAccessIsTheSharedContainer) {
  Environment::apply(DeviceProfile::iPhone6());
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 375, 667}));
  Environment::setOrientation(Orientation::LandscapeLeft);
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 667, 375}));
  // In landscape the width and height swap, and the host keyboard width follows the rotated
  // screen.
  EXPECT_EQ(Environment::hostKeyboardWidth(), 667);
  Environment::apply(DeviceProfile::iPhoneAppOnIpad());
  EXPECT_EQ(Screen::main().bounds().width(), 320);
  // An iPhone app on an iPad shows a 320-point screen, while the host keyboard width is 768.
  EXPECT_EQ(Environment::hostKeyboardWidth(), 768);

  Environment::setFullAccess(true);
  // The write assumes setFullAccess(true) has created AppGroup under the home folder, since
  // ofstream makes no folders.
  std::ofstream(home_.path() / "AppGroup" / "kept") << "x";
  EXPECT_TRUE(Environment::fullAccess());
  Environment::setFullAccess(false);
  EXPECT_FALSE(Environment::fullAccess());
  Environment::setFullAccess(true);
  // Turning full access off and on again keeps what the shared container already held.
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "AppGroup" / "kept"));
}

}  // namespace
}  // namespace pavona::platform
