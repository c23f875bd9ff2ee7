/*
 * Exercises the text-picture page of the keyboard. Before each test the fixture writes a two-group
 * list file to the documents directory. It then builds a page sized like a host and wired to a
 * recording panel, which captures inserted texts and share requests. The tests check how the host
 * width picks the column count and item width, and how a cell's font and height follow its longest
 * line. They also check what taps and long presses do, and that a group or width change goes back
 * to the top. The toasts helper reads the message views shown on the page.
 */
#include <gtest/gtest.h>

#include "keyboard/expressions/KLEmojiImageCell.h"
#include "keyboard/expressions/KLEmojiImageView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLMessageView.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PhotoAlbum.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/SystemSound.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using platform::IndexPath;
using platform::PlistValue;

// 热门: an open two-line picture, one without "lock", one without content.
constexpr const char* kList = R"({"status": "locked", "since": 3,
  "热门": {"keys": ["1", "2", "3"], "images": {
    "1": {"id": 1, "content": "a\\nb", "lock": "unlocked", "ctime": 3},
    "2": {"id": 2, "content": "abc\\nabc\\nabc", "ctime": 2},
    "3": {"id": 3, "lock": "unlocked", "ctime": 1}}},
  "情感": {"keys": ["4"], "images": {"4": {"id": 4, "content": "x", "lock": "unlocked"}}}})";

class KLEmojiImageViewTest : public platform::UiFixture {
 protected:
  // Full access starts on, so saving works until a test turns it off. The photo album and sound
  // records are cleared so each test counts from zero.
  KLEmojiImageViewTest() {
    platform::Environment::setFullAccess(true);
    // The list is written before any page is built; the groups, texts and locks the tests check
    // come from kList.
    platform::PropertyList::writeFile(
        platform::FileManager::documentsDirectory() / "EmojiImage_New.plist",
        platform::Json::parse(kList).value());
    platform::PhotoAlbum::reset();
    platform::SystemSound::reset();
  }
  // The page is created at the host size, then its frame is cut by 40 points in height (216 gives
  // 176). It is laid out at once, so the layout, label frames and cells the tests read already
  // match that frame.
  std::shared_ptr<KLEmojiImageView> page(double width = 320, double height = 216) {
    auto p = KLEmojiImageView::create({0, 0, width, height});
    p->setDelegate(panel);
    p->setFrame({0, 0, width, height - 40});
    p->layoutIfNeeded();
    return p;
  }
  // Only direct subviews that are KLMessageView count, in subview order; a page without a toast
  // gives an empty list.
  static std::vector<std::string> toasts(platform::View& view) {
    std::vector<std::string> out;
    for (const auto& v : view.subviews()) {
      if (auto* t = dynamic_cast<KLMessageView*>(v.get())) out.push_back(t->messageLabel().text());
    }
    return out;
  }
  // Every page in a test reports to this one panel, so its inserted texts and share requests add
  // up over the test.
  std::shared_ptr<testing::RecordingPanel> panel = std::make_shared<testing::RecordingPanel>();
};

// The expected values fit width = 37 + 10 + columns × item + (columns − 1) × 10 + 11. At 320 that
// is 37 + 10 + 2 × 126 + 10 + 11 = 320; at 100 it is a single 42-point column.
TEST_F(KLEmojiImageViewTest, ColumnsFollowTheHostWidth) {
  struct Case {
    double width;
    unsigned columns;
    double item;
  } cases[] = {{320, 2, 126},    {375, 2, 153.5}, {414, 2, 173}, {568, 3, 163.333},
               {667, 4, 144.75}, {736, 4, 162},   {768, 5, 134}, {1024, 6, 152.667},
               {100, 1, 42}};  // a narrow host keeps one column
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(KLEmojiImageView::columnCountFor(c.width), c.columns);
    EXPECT_NEAR(KLEmojiImageView::itemWidthFor(c.width), c.item, 0.001);
  }
  auto p = page(320);
  EXPECT_EQ(p->waterfallLayout().columnCount(), 2u);
  // The label is 10 narrower than an item: 126 − 10 = 116 at 320.
  EXPECT_EQ(p->fontSizeLabel().frame().width(), 116);
  EXPECT_EQ(p->currentGroupName(), "热门");
  EXPECT_TRUE(dynamic_cast<platform::Button*>(p->leftNaviView().viewWithTag(1))->isSelected());
}

// Beside the host's floating send and delete keys the page keeps the number of columns its
// width gives; the columns narrow so that the last one ends where the keys begin.
TEST_F(KLEmojiImageViewTest, FloatingKeysNarrowTheColumnsAndKeepTheirNumber) {
  for (double width : {320.0, 375.0, 414.0, 568.0, 667.0, 736.0, 768.0, 1024.0}) {
    SCOPED_TRACE(width);
    auto p = page(width);
    p->setFloatingKeysWidth(KLEmojiView::kFloatingKeysWidth);
    const auto& layout = p->waterfallLayout();
    const unsigned columns = KLEmojiImageView::columnCountFor(width);
    EXPECT_EQ(layout.columnCount(), columns);
    // Right edge of the last column: 37 and 10 before the first column, 10 between each two.
    const double gridRight = 37 + 10 + columns * layout.itemWidth() + (columns - 1) * 10;
    EXPECT_NEAR(gridRight, width - KLEmojiView::kFloatingKeysWidth, 1e-6);
    EXPECT_NEAR(p->fontSizeLabel().frame().width(), layout.itemWidth() - 10, 1e-6);
  }
}

TEST_F(KLEmojiImageViewTest, FontAndHeightComeFromTheLongestLine) {
  auto p = page(320);
  struct Case {
    std::optional<std::string> content;
    double font, height;
  } cases[] = {
      {"abc\\nabc\\nabc", 19, 3 * 25 + 18},
      // Nine and seven CJK characters fit at 12 and 16 points: 12, and lines of 16 + 5.
      {"一二三四五六七八九\\n一二三四五六七", 12, 2 * 21 + 18},
      // Seventeen fit at 6 only: below 8 the lines take the smallest size.
      {"一二三四五六七八九十一二三四五六七", 5, 11 + 18},
      {std::nullopt, 99, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.value_or("(none)"));
    // These C++ strings hold a backslash and an n, not line breaks, yet the first case counts
    // three lines. Height is lines × line height plus 18, and no content gives 18 alone.
    auto m = p->measure(c.content);
    EXPECT_NEAR(m.fontSize, c.font, 0.01);
    EXPECT_NEAR(m.height, c.height, 0.01);
  }
  // The grid asked for every item in order and recorded its font.
  ASSERT_EQ(p->cellFontArray().size(), 3u);
  // Fonts are kept as text with six decimals, one per item in index order; index 1 is item "2".
  EXPECT_EQ(p->cellFontArray()[1], "19.000000");
  auto cell = std::dynamic_pointer_cast<KLEmojiImageCell>(p->collectionView().cellForItem({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->fontSize(), 19);
  // 93 is the first case's height, 3 × 25 + 18, because item "2" holds that text.
  EXPECT_EQ(cell->frame().height(), 93);
  EXPECT_FALSE(cell->lockCover().isHidden());  // no "lock": locked
  EXPECT_EQ(cell->emojiLabel().text(), "abc\nabc\nabc");
  // Item "3" has no content, so its cell is the bare 18 of the nullopt case.
  EXPECT_EQ(p->collectionView().cellForItem({0, 2})->frame().height(), 18);
}

TEST_F(KLEmojiImageViewTest, TapsInsertOpenPicturesAndAskToUnlockTheOthers) {
  auto p = page(320);
  platform::TouchDriver driver(p);
  // Item 0 is "1", unlocked; item 1 is "2", which has no lock member and so counts as locked.
  ASSERT_TRUE(driver.tapItem(p->collectionView(), {0, 0}));
  ASSERT_TRUE(driver.tapItem(p->collectionView(), {0, 1}));
  // Only the open picture is inserted: its backslash-n pair becomes a line break, and one more
  // line break follows it.
  EXPECT_EQ(panel->inserted, std::vector<std::string>{"a\nb\n"});
  ASSERT_EQ(panel->shareRequests.size(), 1u);
  // The locked tap asks the panel to share instead, naming EmojiImage.plist and carrying item 2's
  // dictionary.
  EXPECT_EQ(panel->shareRequests[0].fileName, "EmojiImage.plist");
  EXPECT_EQ(panel->shareRequests[0].item["id"].asInteger(), 2);
}

TEST_F(KLEmojiImageViewTest, GroupsAndWidthChangesGoBackToTheTop) {
  auto p = page(320);
  auto* second = dynamic_cast<platform::Button*>(p->leftNaviView().viewWithTag(2));
  platform::TouchDriver driver(p);
  driver.tap(*second);
  EXPECT_EQ(p->currentGroupName(), "情感");
  EXPECT_EQ(p->collectionView().numberOfItems(0), 1);
  // A new width reselects the first group and rebuilds the layout: 568 gives 3 columns of 163.333,
  // so the label is 153.333.
  p->setRealWidth(568);
  EXPECT_EQ(p->currentGroupName(), "热门");
  EXPECT_EQ(p->waterfallLayout().columnCount(), 3u);
  EXPECT_NEAR(p->fontSizeLabel().frame().width(), 153.333, 0.001);
  EXPECT_EQ(p->collectionView().contentOffset().y, 0);
}

TEST_F(KLEmojiImageViewTest, LongPressSavesThePressedPictureOnly) {
  auto p = page(320);
  platform::TouchDriver driver(p);
  auto cell = p->collectionView().cellForItem({0, 0});
  // A hold of 0.8 seconds on the first cell saves one image, plays sound 4095 and hides that
  // cell's watermark.
  driver.hold(*cell, 0.8);
  EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
  EXPECT_EQ(platform::SystemSound::playedSounds(), std::vector<unsigned>{4095});
  EXPECT_TRUE(dynamic_cast<KLEmojiImageCell&>(*cell).watermark().isHidden());
  EXPECT_EQ(toasts(*p), std::vector<std::string>{"保存图片成功"});
  loop().advance(1.6);
  EXPECT_TRUE(toasts(*p).empty());

  // Beside every item: nothing saved and no success reported.
  std::vector<std::string> lines;
  // The sink is swapped only around the miss so its log line can be found, and it is restored
  // before the checks.
  auto previous = platform::Log::setSink(
      [&](platform::LogLevel, std::string_view, std::string_view l) { lines.emplace_back(l); });
  driver.hold(platform::Point{300, 160}, 0.8);
  platform::Log::setSink(previous);
  EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
  EXPECT_TRUE(toasts(*p).empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "couldn't find index path"), lines.end());

  // With full access off, the same hold saves nothing and shows the toast asking for full access.
  platform::Environment::setFullAccess(false);
  driver.hold(*cell, 0.8);
  EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
  EXPECT_EQ(toasts(*p), std::vector<std::string>{"无法保存图片，请开启完全访问"});
}

}  // namespace
}  // namespace pavona
