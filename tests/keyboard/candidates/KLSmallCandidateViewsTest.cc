/*
 * Checks the small candidate-bar views against exact geometry, images and colours: the expand
 * button, the first-word label, the expanded delete key, a candidate cell and the grid layout.
 * Each test builds its view directly, drives it through setters or layout, and compares the
 * results with fixed numbers. Images are compared by name through a helper. A device profile
 * chosen through the fixture holds for the rest of that test, so views created after it take that
 * device's sizes.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateCollectionViewCell.h"
#include "keyboard/candidates/KLCandidateViewFullLayout.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using namespace pavona::testing;
using platform::ControlStateNormal;
using platform::Rect;

using KLSmallCandidateViewsTest = CandidateFixture;

// A null image becomes "none", so a missing image shows up as a readable mismatch instead of a
// dereference.
std::string imageName(const platform::ImagePtr& image) { return image ? image->name() : "none"; }

TEST_F(KLSmallCandidateViewsTest, ExpandButtonKindsAndLooks) {
  auto qwerty = KLExpandButton::create();
  qwerty->setQwertyExpandButton(true);
  // Expanded, the button is 40 points wide at the right edge: 375 - 40 = 335.
  qwerty->expandFrameStateInWidth(375);
  EXPECT_EQ(qwerty->frame(), (Rect{335, 0, 40, 45}));
  EXPECT_EQ(qwerty->backgroundImage(ControlStateNormal), nullptr);
  EXPECT_EQ(imageName(qwerty->image(ControlStateNormal)), "candidate_expand");
  qwerty->shrinkFrameStateInWidth(375);
  // Shrunk, it takes a quarter of the width: 375 / 4 = 93.75, placed flush right.
  EXPECT_EQ(qwerty->frame(), (Rect{375 - 93.75, 0, 93.75, 45}));
  EXPECT_EQ(imageName(qwerty->backgroundImage(ControlStateNormal)), "expand_back");
  EXPECT_EQ(imageName(qwerty->image(ControlStateNormal)), "candidate_return");

  auto plain = KLExpandButton::create();
  plain->expandFrameStateInWidth(320);
  EXPECT_EQ(imageName(plain->backgroundImage(ControlStateNormal)), "expand_back_plus");
  EXPECT_FALSE(plain->clipsToBounds());

  use(platform::DeviceProfile::iPad());
  auto tablet = KLExpandButton::create();
  tablet->setIPadSelectButton(true);
  tablet->setQwertyExpandButton(true);  // the tablet kind wins
  // The frame is 50 points high here against 45 on the phone, because the iPad profile was chosen
  // above.
  tablet->expandFrameStateInWidth(700);
  EXPECT_EQ(tablet->frame(), (Rect{660, 0, 40, 50}));
  EXPECT_EQ(imageName(tablet->backgroundImage(ControlStateNormal)), "expand_right_back");
  tablet->shrinkFrameStateInWidth(632);
  // 632 / 8 = 79.
  EXPECT_EQ(tablet->frame().width(), 79);
  platform::SettingsStore::standard()->setInteger(1, "left_or_right");
  // The saved side setting is not applied to the background when it is written; the background
  // here still shows the earlier side.
  EXPECT_EQ(imageName(tablet->backgroundImage(ControlStateNormal)),
            "expand_right_back");  // until the next look
  // This shrink is what picks up the new setting and changes the background.
  tablet->shrinkFrameStateInWidth(631.5);
  EXPECT_EQ(tablet->frame().width(), 75);
  EXPECT_EQ(imageName(tablet->backgroundImage(ControlStateNormal)), "expand_back_plus");
}

TEST_F(KLSmallCandidateViewsTest, FirstWordLabelUnderline) {
  KLFirstWordLabel label({6, 45, 80, 20});
  label.setCandidateStatus(KLCandidateStatus::kExpanded);
  EXPECT_FALSE(label.redLayer()->hidden);
  // The underline is a 0.5-point strip along the bottom edge: 20 - 0.5 = 19.5.
  EXPECT_EQ(label.redLayer()->frame, (Rect{0, 19.5, 80, 0.5}));
  EXPECT_EQ(label.textColor(), platform::Color::rgb255(182, 83, 76));
  EXPECT_EQ(label.font().pointSize, 15);
  label.setFrame({0, 0, 375, 45});
  // The strip follows a new frame: 45 - 0.5 = 44.5, with the full 375 width.
  EXPECT_EQ(label.redLayer()->frame, (Rect{0, 44.5, 375, 0.5}));
  label.setCandidateStatus(KLCandidateStatus::kCollapsed);
  EXPECT_TRUE(label.redLayer()->hidden);
  EXPECT_EQ(label.lineBreakMode(), platform::LineBreakMode::TruncateHead);
  EXPECT_EQ(label.font().pointSize, 13);
}

TEST_F(KLSmallCandidateViewsTest, ExpandedDeleteKeyOutlineReachesPastItsEdges) {
  auto key = KLExpandedDeleteButton::create({280, 45, 95, 45});
  // The outline sits half a point left of the key and is half a point larger on both axes: 95 +
  // 0.5 = 95.5.
  EXPECT_EQ(key->borderLayer().frame, (Rect{-0.5, 0, 95.5, 45.5}));
  key->setFrame({0, 0, 60, 40});
  EXPECT_EQ(key->borderLayer().frame, (Rect{-0.5, 0, 60.5, 40.5}));
  EXPECT_EQ(imageName(key->image(ControlStateNormal)), "delete_nine_normal");
  EXPECT_EQ(imageName(key->image(platform::ControlStateHighlighted)), "delete_nine_highlighted");
}

TEST_F(KLSmallCandidateViewsTest, CellBorderShapes) {
  KLCandidateCollectionViewCell cell({0, 0, 60, 45});
  const double p = 0.5;
  struct Case {
    const char* what;
    bool right, shortSep, top, bottom;
    Rect frame;
  };
  const Case cases[] = {
      {"no flag: the right edge", false, false, false, false, {-p, -p, 60 + p, 45 + 2 * p}},
      {"right separator", true, false, false, false, {60 - p, 7, p, 31}},
      {"right wins over short", true, true, false, false, {60 - p, 7, p, 31}},
      {"short separator", false, true, false, false, {5, 45 - p, 50, p}},
      {"top bounds", false, false, true, true, {-p, 0, 60 + p, 45}},
      {"bottom bounds", false, false, false, true, {-p, -p, 60 + p, 45 + p}},
  };
  // The same cell serves every case, so each pass sets all four flags, and no earlier case leaves
  // its state behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cell.setShowRightSeparator(c.right);
    cell.setShowShortSeparator(c.shortSep);
    cell.setShowTopBounds(c.top);
    cell.setShowBottomBounds(c.bottom);
    EXPECT_EQ(cell.borderLayer().frame, c.frame);
  }
  EXPECT_TRUE(cell.clipsToBounds());
}

TEST_F(KLSmallCandidateViewsTest, CellShowsPressedLookWhileTouchedAndKeepsItsWord) {
  KLCandidateCollectionViewCell cell({0, 0, 60, 45});
  auto w = word("你好");
  cell.setWord(w);
  EXPECT_EQ(cell.textLabel().text(), "你好");
  w->setHanzi("拟好");
  // The same object is passed again, so its changed hanzi is not read and the label keeps the old
  // text. A different object (below) is needed to relabel.
  cell.setWord(w);  // the very object: nothing happens
  EXPECT_EQ(cell.textLabel().text(), "你好");
  cell.setWord(word("拟好"));
  EXPECT_EQ(cell.textLabel().text(), "拟好");
  cell.setHighlighted(true);
  EXPECT_FALSE(cell.highlightBackgroundView().isHidden());
  EXPECT_EQ(cell.textLabel().currentTextColor(), platform::Color::whiteColor());
  cell.setHighlighted(false);
  EXPECT_TRUE(cell.highlightBackgroundView().isHidden());
  EXPECT_EQ(cell.textLabel().currentTextColor(), platform::Color::black());
}

TEST_F(KLSmallCandidateViewsTest, FullLayoutWidthClasses) {
  for (auto [units, columns] : {std::pair{0, 1}, std::pair{4, 1}, std::pair{5, 2}, std::pair{8, 2},
                                std::pair{9, 3}, std::pair{12, 3}, std::pair{13, 4}}) {
    // Widths of 4 units or less take one column, and each further 4 units add one: 5 gives 2, 9
    // gives 3, 13 gives 4.
    EXPECT_EQ(KLCandidateViewFullLayout::columnsForLength(units), columns) << units;
  }
  auto view = KLCandidateCollectionView::create({0, 0, 375, 300}, KLCandidateLayoutType::kGrid);
  ASSERT_NE(view->fullLayout(), nullptr);
  view->setCandidates(strings(
      {"你好", "一二三四五", "一二三", "一二三四五六七八九", "一二三四五六七八九十一二三", "好"}));
  view->layoutIfNeeded();
  std::vector<Rect> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(view->layoutAttributesForItem({0, i})->frame);
  EXPECT_EQ(frames[0], (Rect{0, 0, 80, 45}));
  EXPECT_EQ(frames[1], (Rect{80, 0, 160, 45}));
  EXPECT_EQ(frames[2], (Rect{240, 0, 80, 45}));
  // At x = 320 the four columns are full, so the 240-wide item opens a new row.
  EXPECT_EQ(frames[3], (Rect{0, 45, 240, 45}));  // a new row
  EXPECT_EQ(frames[4], (Rect{0, 90, 320, 45}));  // a full row
  EXPECT_EQ(frames[5], (Rect{0, 135, 80, 45}));
  // The content is four 80-point columns, 320 wide, not the view's 375.
  EXPECT_EQ(view->contentSize().width, 320);
}

}  // namespace
}  // namespace pavona
