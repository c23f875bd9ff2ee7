/*
 * Checks the view, label, button, image, layer, string, date and property-archive helpers against
 * the platform layer. Tests reset the main run loop with setMain(nullptr) before building views,
 * and those that replace the shared text measurer, clock or main bundle put back the previous or a
 * null one before returning. Adding constraints only asks for a layout, so layout tests run the
 * main loop's pending work or call layoutIfNeeded before reading frames. Touch tests build a small
 * panel of buttons and compare hitTest results and recorded taps.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/ui/CALayer+Additions.h"
#include "keyboard/ui/NSArray+String.h"
#include "keyboard/ui/NSDate+Additions.h"
#include "keyboard/ui/NSObject+NSCoding.h"
#include "keyboard/ui/NSString+Additions.h"
#include "keyboard/ui/UIButton+Additions.h"
#include "keyboard/ui/UIButton+EnlargeTouchArea.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "keyboard/ui/UILabel+Additions.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Label.h"
#include "platform/LogCapture.h"
#include "platform/RunLoop.h"
#include "platform/TemporaryHome.h"
#include "platform/TextMeasurer.h"
#include "platform/TouchDriver.h"

namespace pavona {
namespace {

using namespace platform;
namespace V = UIViewAdditions;

TEST(UIViewAdditionsTest, FrameAccessorsGoThroughSetFrame) {
  // Overriding setFrame lets the test count that each accessor writes through it, one call per
  // setter.
  struct Recording : View {
    using View::View;
    std::vector<Rect> frames;
    void setFrame(const Rect& f) override {
      frames.push_back(f);
      View::setFrame(f);
    }
  };
  auto v = std::make_shared<Recording>(Rect{10, 20, 30, 40});
  // Frame {10, 20, 30, 40}: bottom is 20 + 40 = 60 and right is 10 + 30 = 40.
  EXPECT_EQ(V::bottom(*v), 60);
  EXPECT_EQ(V::right(*v), 40);
  // setBottom keeps the height and moves the origin: y = 100 - 40 = 60; setRight likewise gives x
  // = 100 - 30 = 70.
  V::setBottom(*v, 100);
  EXPECT_EQ(v->frame(), (Rect{10, 60, 30, 40}));
  V::setRight(*v, 100);
  EXPECT_EQ(v->frame(), (Rect{70, 60, 30, 40}));
  V::setHeight(*v, 5);
  V::setWidth(*v, 6);
  V::setTop(*v, 1);
  V::setLeft(*v, 2);
  EXPECT_EQ(v->frame(), (Rect{2, 1, 6, 5}));
  // setOriginX sets both coordinates, x to 7 and y to 8.
  V::setOriginX(*v, 7, 8);
  EXPECT_EQ(v->frame(), (Rect{7, 8, 6, 5}));
  // Seven setter calls above, so seven recorded frames; the getters record none.
  EXPECT_EQ(v->frames.size(), 7u);
}

TEST(UIViewAdditionsTest, ConstraintHelpersRecordOneEqualityEach) {
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto sub = std::make_shared<View>();
  auto other = std::make_shared<View>();
  // setConstraints adds four constraints (left, top, right, bottom) and the other helpers one
  // each, seven in all; only the constrained subview loses
  // translatesAutoresizingMaskIntoConstraints, not the sibling it is spaced against.
  V::setConstraints(*parent, sub, 1, 2, -3, -4);
  V::setWidthConstraint(*parent, 50, sub);
  V::setCenterY(*parent, sub);
  V::setSpacingConstraint(*parent, -8, sub, other);
  EXPECT_FALSE(sub->translatesAutoresizingMaskIntoConstraints());
  EXPECT_TRUE(other->translatesAutoresizingMaskIntoConstraints());
  const auto& c = parent->constraints();
  ASSERT_EQ(c.size(), 7u);
  std::vector<LayoutAttribute> attrs;
  for (auto& k : c) attrs.push_back(k->firstAttribute());
  EXPECT_EQ(attrs, (std::vector<LayoutAttribute>{LayoutAttribute::Left, LayoutAttribute::Top,
                                                 LayoutAttribute::Right, LayoutAttribute::Bottom,
                                                 LayoutAttribute::Width, LayoutAttribute::CenterY,
                                                 LayoutAttribute::Right}));
  EXPECT_EQ(c[2]->constant(), -3);  // added, not subtracted
  EXPECT_EQ(c[2]->secondItem(), parent);
  // A width constraint stands alone with its constant and no second item, while edge constraints
  // relate the subview to the parent.
  EXPECT_EQ(c[4]->secondItem(), nullptr);
  EXPECT_EQ(c[4]->constant(), 50);
  EXPECT_EQ(c[6]->secondItem(), other);
  // The spacing constraint ties the subview's right edge to the sibling's left edge with
  // multiplier 1.
  EXPECT_EQ(c[6]->secondAttribute(), LayoutAttribute::Left);
  EXPECT_EQ(c[6]->multiplier(), 1);
}

TEST(UIViewAdditionsTest, ConstraintHelpersPlaceTheSubviewAtLayout) {
  using Pin = std::function<void(View & panel, const ViewPtr& sub, const ViewPtr& fixed)>;
  struct Case {
    const char* name;
    Pin pin;
    Rect expected;  // in a 320 x 216 panel; the fixed sibling sits at 200,0 50 x 40
    bool applies = true;
  };
  const Case cases[] = {
      {"fill",
       [](View& p, const ViewPtr& s, const ViewPtr&) { V::setSubViewToFill(p, s); },
       {0, 0, 320, 216}},
      {"insets, right and bottom negative",
       [](View& p, const ViewPtr& s, const ViewPtr&) { V::setConstraints(p, s, 8, 4, -8, -4); },
       {8, 4, 304, 208}},
      {"size and centre",
       [](View& p, const ViewPtr& s, const ViewPtr&) {
         // Centred in 320 x 216: x = (320 - 100) / 2 = 110, y = (216 - 40) / 2 = 88.
         V::setWidthConstraint(p, 100, s);
         V::setHeightConstraint(p, 40, s);
         V::setCenterX(p, s);
         V::setCenterY(p, s);
       },
       {110, 88, 100, 40}},
      {"from the bottom right",
       [](View& p, const ViewPtr& s, const ViewPtr&) {
         // From the bottom right: x = 320 - 10 - 50 = 260, y = 216 - 5 - 30 = 181.
         V::setRightConstraint(p, -10, s);
         V::setBottomConstraint(p, -5, s);
         V::setWidthConstraint(p, 50, s);
         V::setHeightConstraint(p, 30, s);
       },
       {260, 181, 50, 30}},
      {"spacing to a framed sibling",
       [](View& p, const ViewPtr& s, const ViewPtr& f) {
         // The right edge sits at the sibling's left 200 plus -10, so x = 190 - 100 = 90.
         V::setSpacingConstraint(p, -10, s, f);
         V::setTopConstraint(p, 0, s);
         V::setWidthConstraint(p, 100, s);
         V::setHeightConstraint(p, 40, s);
       },
       {90, 0, 100, 40}},
      {"an optional height gives way to a required one",
       [](View& p, const ViewPtr& s, const ViewPtr&) {
         V::setConstraints(p, s, 0, 0, 0, 0);
         V::setHeightConstraint(p, 50, s);
         // Priority 999 makes the height optional, so the four required edges win and the subview
         // fills the panel with no log line.
         p.constraints().back()->setPriority(999);
       },
       {0, 0, 320, 216}},
      {"incomplete: no size",
       [](View& p, const ViewPtr& s, const ViewPtr&) {
         // Left and top alone leave the size undetermined, so layout keeps the frame it had, {1,
         // 2, 3, 4}, and logs one line.
         V::setLeftConstraint(p, 10, s);
         V::setTopConstraint(p, 10, s);
       },
       {1, 2, 3, 4},
       false},
      {"conflicting: a width that both edges contradict",
       [](View& p, const ViewPtr& s, const ViewPtr&) {
         // The edges demand a width of 320 against a required 100; the conflict leaves the frame
         // unchanged and logs one line.
         V::setConstraints(p, s, 0, 0, 0, 0);
         V::setWidthConstraint(p, 100, s);
       },
       {1, 2, 3, 4},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunLoop::setMain(nullptr);
    // A fresh LogCapture per case means the line count covers only this case's layout.
    LogCapture log;
    auto panel = std::make_shared<View>(Rect{0, 0, 320, 216});
    auto sub = std::make_shared<View>(Rect{1, 2, 3, 4});
    auto fixed = std::make_shared<View>(Rect{200, 0, 50, 40});
    panel->addSubview(sub);
    panel->addSubview(fixed);
    c.pin(*panel, sub, fixed);
    RunLoop::main()->runPending();  // adding constraints asked for layout
    EXPECT_EQ(sub->frame(), c.expected);
    EXPECT_EQ(fixed->frame(), (Rect{200, 0, 50, 40}));
    // Resolved layouts log nothing; unresolved ones log exactly one line and leave the frame as it
    // was.
    EXPECT_EQ(log.lines().size(), c.applies ? 0u : 1u);
  }
}

TEST(UIViewAdditionsTest, NestedPinnedViewsFollowTheirParentsSize) {
  RunLoop::setMain(nullptr);
  auto panel = std::make_shared<View>(Rect{0, 0, 320, 216});
  auto bar = std::make_shared<View>();
  auto label = std::make_shared<Label>();
  panel->addSubview(bar);
  bar->addSubview(label);
  V::setConstraints(*panel, bar, 0, 0, 0, 0);
  V::setHeightConstraint(*panel, 40, bar);
  // constraints()[3] is the bar's bottom edge, by setConstraints' order left, top, right, bottom;
  // without deactivating it the bottom edge and the height of 40 would conflict.
  panel->constraints()[3]->setActive(false);  // the bottom edge gives way to the height
  V::setConstraints(*bar, label, 10, 5, -10, -5);
  panel->layoutIfNeeded();
  EXPECT_EQ(bar->frame(), (Rect{0, 0, 320, 40}));
  // The label's insets 10, 5, -10, -5 inside the 320 x 40 bar give 300 x 30.
  EXPECT_EQ(label->frame(), (Rect{10, 5, 300, 30}));

  panel->setFrame({0, 0, 480, 162});  // rotated
  RunLoop::main()->runPending();
  // The new panel width reaches the nested label through the bar: 480 - 10 - 10 = 460.
  EXPECT_EQ(label->frame(), (Rect{10, 5, 460, 30}));
  // constraints()[4] is the bar's height; at 60 the label becomes 60 - 5 - 5 = 50 high.
  panel->constraints()[4]->setConstant(60);  // a new constant lays out again
  RunLoop::main()->runPending();
  EXPECT_EQ(label->frame(), (Rect{10, 5, 460, 50}));
}

// The fixture is itself the Trackable target handed to addTarget; each touch-up-inside appends the
// button's name to taps_.
class EnlargeTouchAreaTest : public ::testing::Test, public Trackable {
 protected:
  EnlargeTouchAreaTest() {
    RunLoop::setMain(nullptr);
    panel_->addSubview(left_);
    panel_->addSubview(key_);
    for (auto* b : {&left_, &key_}) {
      std::string name = *b == key_ ? "key" : "left";
      (*b)->addTarget(this, ControlEventTouchUpInside,
                      [this, name](Control&, const Event*) { taps_.push_back(name); });
    }
    // The arguments run top, left, bottom, right, as enlargedRect shows: x = -2, y = -7, width 30
    // + 2 + 2 = 34, height 40 + 7 + 6 = 53.
    UIButtonEnlargeTouchArea::setEnlargeEdge(*key_, 7, 2, 6, 2);
  }
  std::shared_ptr<View> panel_ = std::make_shared<View>(Rect{0, 0, 320, 216});
  std::shared_ptr<Button> left_ = Button::create(ButtonType::Custom, {10, 50, 30, 40});
  // left_ covers x 10 to 40 and key_ 41 to 71, so the key's left margin reaches back to 39, over
  // the neighbour's right edge.
  std::shared_ptr<Button> key_ = Button::create(ButtonType::Custom, {41, 50, 30, 40});
  std::vector<std::string> taps_;
};

TEST_F(EnlargeTouchAreaTest, MarginPointsHitTheKeyUnlessAViewInFrontTakesThem) {
  EXPECT_EQ(UIButtonEnlargeTouchArea::enlargedRect(*key_), (Rect{-2, -7, 34, 53}));
  struct Case {
    Point point;  // in the panel
    const View* hit;
  };
  // The key's top is at 50, so its margin reaches 43: 45 hits, 42 misses; the right margin runs to
  // 73 and the bottom one to 96.
  for (const Case& c : {Case{{56, 45}, key_.get()},    // 5 above the key: in the top margin
                        Case{{56, 42}, panel_.get()},  // 8 above: outside
                        Case{{72, 70}, key_.get()},    // right margin
                        Case{{56, 95}, key_.get()},    // bottom margin
                        // Over the neighbour's right edge: the key lies in front, its margin wins.
                        Case{{39.5, 70}, key_.get()}, Case{{38.5, 70}, left_.get()}}) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    EXPECT_EQ(panel_->hitTest(c.point, nullptr), c.hit);
  }
  // A view in front of the key takes the point first.
  auto cover = std::make_shared<View>(Rect{41, 40, 30, 10});
  panel_->addSubview(cover);
  // The cover is added last, so it lies in front of the key's top margin and takes the point.
  EXPECT_EQ(panel_->hitTest({56, 45}, nullptr), cover.get());
  cover->removeFromSuperview();

  TouchDriver driver(panel_);
  // A tap on a margin point fires the key's touch-up-inside action.
  driver.tap(Point{56, 45});
  EXPECT_EQ(taps_, (std::vector<std::string>{"key"}));
}

TEST_F(EnlargeTouchAreaTest, HiddenDisabledOrInertKeysTakeNoTouches) {
  struct Case {
    const char* what;
    std::function<void(Button&)> make, undo;
  };
  for (const Case& c :
       {Case{"hidden", [](Button& b) { b.setHidden(true); }, [](Button& b) { b.setHidden(false); }},
        Case{"disabled", [](Button& b) { b.setEnabled(false); },
             [](Button& b) { b.setEnabled(true); }},
        Case{"no interaction", [](Button& b) { b.setUserInteractionEnabled(false); },
             [](Button& b) { b.setUserInteractionEnabled(true); }},
        Case{"transparent", [](Button& b) { b.setAlpha(0); }, [](Button& b) { b.setAlpha(1); }}}) {
    SCOPED_TRACE(c.what);
    c.make(*key_);
    // Any of these states stops the key's margin from claiming points, so 39.5 goes back to the
    // neighbour and 56, 70, inside the key's frame, falls through to the panel.
    EXPECT_EQ(panel_->hitTest({39.5, 70}, nullptr),
              left_.get());  // the neighbour gets its own edge
    EXPECT_EQ(panel_->hitTest({56, 70}, nullptr), panel_.get());
    c.undo(*key_);
  }
  // Zero margins: the plain hit test.
  auto plain = Button::create(ButtonType::Custom, {200, 50, 30, 40});
  panel_->addSubview(plain);
  UIButtonEnlargeTouchArea::setEnlargeEdge(*plain, 0, 0, 0, 0);
  // With zero margins the frame edge is exact: y 49 misses, y 50 hits.
  EXPECT_EQ(panel_->hitTest({215, 49}, nullptr), panel_.get());
  EXPECT_EQ(panel_->hitTest({215, 50}, nullptr), plain.get());
}

// Half the point size per Latin letter, so that the boundaries fall on known sizes.
class HalfEmMeasurer : public TextMeasurer {
 public:
  using TextMeasurer::measure;
  Size measure(std::string_view text, const Font& font) const override {
    // Width is letters times half the point size, so 8 letters at size 20 measure 80.
    return {static_cast<double>(text.size()) * font.pointSize / 2, font.pointSize};
  }
};

TEST(UILabelAdditionsTest, AdjustedFontSizeStepsDownInSinglePrecision) {
  TextMeasurer::setShared(std::make_shared<HalfEmMeasurer>());
  Label label(Rect{0, 0, 90, 20});
  label.setFont(Font::systemFont(20));
  struct Case {
    const char* text;
    double minimumScale;
    double size;
  };
  for (const Case& c :
       {Case{"ABCDEFGH", 0, 20},                             // 80 < 90: fits
        Case{"ABCDEFGHIJ", 0, 20 * (1.0f - 0.05f - 0.05f)},  // 100: fits at 0.9 (float)
        Case{"ABCDEFGHIJKLMNOPQRST", 0.5, 20},               // never fits down to 0.5
        Case{"ABCDEFGHIJKLMNOPQRST", 1.5, 20}}) {
    SCOPED_TRACE(c.text);
    label.setText(c.text);
    label.setMinimumScaleFactor(c.minimumScale);
    // Ten letters at 20 measure 100 > 90; the size steps down by 0.05 of scale in float
    // arithmetic, 95 at 0.95 is still too wide, 90 at 0.9 fits; twenty letters at 20 measure 200
    // and stay above 90 even at 0.5, so the result stays 20, as it does with a minimum above 1.
    EXPECT_NEAR(UILabelAdditions::getAdjustedFontSize(label), c.size, 1e-6);
  }
  TextMeasurer::setShared(nullptr);
}

TEST(NSAdditionsTest, ArrayMembershipJsonAndBase64) {
  PlistValue::Array mixed{PlistValue(1), PlistValue("ab"), PlistValue(2.5)};
  EXPECT_TRUE(NSArrayString::containsString(mixed, "ab"));
  // Only string elements match, and only exactly: "a" is a prefix and 1 is an integer, not the
  // string "1".
  EXPECT_FALSE(NSArrayString::containsString(mixed, "a"));
  EXPECT_FALSE(NSArrayString::containsString(mixed, "1"));
  EXPECT_FALSE(NSArrayString::containsString(PlistValue::Array{}, ""));
  EXPECT_TRUE(NSArrayString::containsString(std::vector<std::string>{"zh", "zhong"}, "zhong"));

  auto arr = NSStringAdditions::toDictionary(R"([1, "二"])");
  ASSERT_TRUE(arr);
  ASSERT_TRUE(arr->array());
  EXPECT_EQ((*arr)[1].asString(), "二");
  EXPECT_EQ(
      NSStringAdditions::toDictionary(R"({"status":"delete"})")->operator[]("status").asString(),
      "delete");
  // Malformed JSON gives nullopt rather than a partial value.
  EXPECT_EQ(NSStringAdditions::toDictionary("{nope"), std::nullopt);
  EXPECT_EQ(NSStringAdditions::toArray("[]")->size(), 0u);

  EXPECT_EQ(NSStringAdditions::decodingBase64String("5L2g5aW9"), "你好");
  // A newline inside the input fails decoding rather than being skipped, and seven characters, not
  // a multiple of four, fail too.
  EXPECT_EQ(NSStringAdditions::decodingBase64String("5L2g\n5aW9"), std::nullopt);
  EXPECT_EQ(NSStringAdditions::decodingBase64String("/w=="), std::nullopt);  // 0xFF is not UTF-8
  EXPECT_EQ(NSStringAdditions::decodingBase64String("5L2g5aW"), std::nullopt);
}

TEST(NSAdditionsTest, DaysToNowCountsWholeDaysEitherWay) {
  auto clock = std::make_shared<ManualClock>(1'700'000'000.0);
  auto previous = Clock::setShared(clock);
  double now = clock->wallTime();
  struct Case {
    double offsetHours;
    int days;
  };
  for (Case c :
       {Case{0, 0}, Case{-36, 1}, Case{36, 1}, Case{-23, 0}, Case{-72.5, 3}, Case{-24 * 40, 40}}) {
    SCOPED_TRACE(c.offsetHours);
    // Whole days of distance in either direction, rounded down: 36 hours gives 1, -23 gives 0,
    // -72.5 gives 3.
    EXPECT_EQ(NSDateAdditions::daysToNow(now + c.offsetHours * 3600), c.days);
  }
  Clock::setShared(previous);
}

TEST(UIImageAdditionsTest, ResizableImageStretchesOnlyTheMiddle) {
  TemporaryHome home;
  auto dir = home.path() / "bundle";
  std::filesystem::create_directories(dir);
  // A PNG header of 20 x 30 pixels at scale 1.
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\0\0\0\x0dIHDR\0\0\0\x14\0\0\0\x1e\x08\x06\0\0\0\0\0\0\0", 25);
  std::ofstream(dir / "back.png", std::ios::binary) << png;
  auto previous = Bundle::setMain(std::make_shared<Bundle>(dir));
  // Clearing the cache around the bundle swap keeps an image loaded from one bundle from answering
  // for the other.
  Image::clearCache();
  auto image = UIImageAdditions::resizableImage("back");
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->resizable());
  // The insets leave a 2 x 2 stretchable middle: 30 - 14 - 14 = 2 rows and 20 - 9 - 9 = 2 columns.
  EXPECT_EQ(image->capInsets(), (EdgeInsets{14, 9, 14, 9}));
  EXPECT_EQ(UIImageAdditions::resizableImage("missing"), nullptr);
  Bundle::setMain(previous);
  Image::clearCache();
}

TEST(UIButtonAdditionsTest, PerStateSettersAndBorderColour) {
  Button b;
  auto img = std::make_shared<Image>("x", Size{1, 1});
  UIButtonAdditions::setNormalTitle(b, "n");
  UIButtonAdditions::setHighlightedTitle(b, "h");
  UIButtonAdditions::setSelectedTitle(b, "s");
  UIButtonAdditions::setDisabledImage(b, img);
  UIButtonAdditions::setSelectedBackgroundImage(b, img);
  EXPECT_EQ(b.title(ControlStateNormal), "n");
  EXPECT_EQ(b.title(ControlStateHighlighted), "h");
  EXPECT_EQ(b.title(ControlStateSelected), "s");
  EXPECT_EQ(b.image(ControlStateDisabled), img);
  // Only the disabled image was set, so the normal state has none.
  EXPECT_EQ(b.image(ControlStateNormal), nullptr);
  EXPECT_EQ(b.backgroundImage(ControlStateSelected), img);

  Layer layer;
  CALayerAdditions::setBorderColorFromUIColor(layer, Color::redColor());
  CALayerAdditions::setBorderColorFromUIColor(layer, std::nullopt);
  // Passing nullopt leaves the border colour as it was rather than clearing it.
  EXPECT_EQ(layer.borderColor, Color::redColor());
}

TEST(NSCodingTest, ArchivesTheClassesOwnPropertiesByName) {
  struct Base {
    std::string inherited = "base";
  };
  struct Item : Base {
    std::string title;
    int count = 0;
    std::optional<std::string> note;
  };
  KLPropertyTable<Item> table;
  // Only registered properties are archived, so the base's inherited field is absent and the
  // archive has three keys.
  table.property("title", &Item::title)
      .property("count", &Item::count)
      .property("note", &Item::note);

  Item item;
  item.title = "晚安";
  item.count = 3;
  KLArchive archive = table.encode(item);
  EXPECT_EQ(archive.size(), 3u);
  EXPECT_EQ(archive["title"], PlistValue("晚安"));
  EXPECT_EQ(archive["count"].type(), PlistValue::Type::Integer);
  // An empty optional is archived as null and decodes back to nullopt.
  EXPECT_TRUE(archive["note"].isNull());
  EXPECT_FALSE(archive.count("inherited"));

  Item back = table.decode(archive);
  EXPECT_EQ(back.title, "晚安");
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.note, std::nullopt);
  // Missing keys leave fields at their defaults, so an empty archive gives a default Item.
  Item fromEmpty = table.decode({});
  EXPECT_EQ(fromEmpty.count, 0);
  EXPECT_EQ(fromEmpty.title, "");
}

}  // namespace
}  // namespace pavona
