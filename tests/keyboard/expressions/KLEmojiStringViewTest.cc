#include <gtest/gtest.h>

#include "keyboard/expressions/KLEmojiStringCell.h"
#include "keyboard/expressions/KLEmojiStringView.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/PhotoAlbum.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using platform::LayoutAttributes;
using platform::Rect;

// Widths by the default measurer: a CJK character or emoji is 20 points at 20 points.
constexpr const char* kList = R"({"emoji": {"keys": ["1", "2", "3", "4"], "strings": {
  "1": {"id": 1, "content": "一二\\n两个", "lock": "unlocked"},
  "2": {"id": 2, "content": "一二三四五六七\\n七个", "lock": "unlocked"},
  "3": {"id": 3, "content": "独行", "lock": "locked"},
  "4": {"id": 4}}}})";

class KLEmojiStringViewTest : public platform::UiFixture {
 protected:
  KLEmojiStringViewTest() {
    platform::Environment::setFullAccess(true);
    platform::PropertyList::writeFile(
        platform::FileManager::documentsDirectory() / "EmojiString_New.plist",
        platform::Json::parse(kList).value());
    platform::PhotoAlbum::reset();
  }
  std::shared_ptr<KLEmojiStringView> page() {
    auto p = KLEmojiStringView::create({0, 0, 320, 300});
    p->setDelegate(panel);
    p->layoutIfNeeded();
    return p;
  }
  Rect frameOf(KLEmojiStringView& p, int item) {
    return p.collectionView().layoutAttributesForItem({0, item})->frame;
  }
  std::shared_ptr<testing::RecordingPanel> panel = std::make_shared<testing::RecordingPanel>();
};

TEST_F(KLEmojiStringViewTest, RowsSpanTheWidth) {
  auto p = page();
  // Tiles of 110 (two characters, widened) and 140 share a row and its 52 spare points.
  EXPECT_EQ(frameOf(*p, 0), (Rect{6, 10, 136, 50}));
  EXPECT_EQ(frameOf(*p, 1), (Rect{148, 10, 166, 50}));
  // The next row: two tiles of 110 (one without content) from 6 to the width minus 6.
  EXPECT_EQ(frameOf(*p, 2), (Rect{6, 70, 151, 50}));
  EXPECT_EQ(frameOf(*p, 3), (Rect{163, 70, 151, 50}));

  KLEmojiStringLayout layout;
  std::vector<LayoutAttributes> empty;
  layout.updateCells(empty, 0, -1);
  EXPECT_TRUE(empty.empty());
}

TEST_F(KLEmojiStringViewTest, TilesShowFirstLineAndCaptionAndTapsInsertTheFirstLine) {
  auto p = page();
  auto cell = std::dynamic_pointer_cast<KLEmojiStringCell>(p->collectionView().cellForItem({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->emojiLabel().text(), "一二");
  EXPECT_EQ(cell->stringLabel().text(), "两个");
  EXPECT_TRUE(cell->coverView().isHidden());
  auto bare = std::dynamic_pointer_cast<KLEmojiStringCell>(p->collectionView().cellForItem({0, 3}));
  EXPECT_EQ(bare->emojiLabel().text(), "");
  EXPECT_FALSE(bare->coverView().isHidden());  // no "lock": locked
  // A locked tile's string keeps clear of the padlock badge on both sides, still centred; an
  // unlocked one spans its tile.
  const Rect badge = bare->coverView().badge().frame();
  EXPECT_LE(bare->emojiLabel().frame().maxX(), badge.x());
  EXPECT_DOUBLE_EQ(bare->emojiLabel().frame().midX(), bare->contentView().bounds().midX());
  EXPECT_EQ(cell->emojiLabel().frame().width(), cell->contentView().bounds().width());

  platform::TouchDriver driver(p);
  driver.tapItem(p->collectionView(), {0, 1});
  driver.tapItem(p->collectionView(), {0, 2});
  EXPECT_EQ(panel->inserted, std::vector<std::string>{"一二三四五六七\n"});
  ASSERT_EQ(panel->shareRequests.size(), 1u);
  EXPECT_EQ(panel->shareRequests[0].fileName, "EmojiString.plist");

  // The saved tile has no caption; the caption shows again afterwards.
  driver.hold(*cell, 0.8);
  EXPECT_EQ(platform::PhotoAlbum::savedImages().size(), 1u);
  EXPECT_FALSE(cell->stringLabel().isHidden());
}

}  // namespace
}  // namespace pavona
