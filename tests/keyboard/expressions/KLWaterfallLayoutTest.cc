/*
 * Checks the waterfall layout: placing each item in the shortest column, ties, empty data, and
 * when changing its settings invalidates it. Heights serves both as the layout's delegate and the
 * view's data source, returning one height per item and counting how often the layout asks.
 * Fixture sets the column count, item width and a 10-point inset on every side, then attaches the
 * layout to a 230x400 collection view and reloads data, so layout is ready when a test reads
 * frames.
 */
#include <gtest/gtest.h>

#include "keyboard/expressions/KLWaterfallLayout.h"
#include "platform/RunLoop.h"

namespace pavona {
namespace {

using platform::CollectionView;
using platform::CollectionViewCell;
using platform::IndexPath;
using platform::Rect;
using platform::Size;

// Heights by item; counts the questions asked.
class Heights : public KLWaterfallLayoutDelegate, public platform::CollectionViewDataSource {
 public:
  explicit Heights(std::vector<double> h) : heights(std::move(h)) {}
  double heightForItemAtIndexPath(IndexPath path) override {
    ++asked;
    // One height per item, taken by item index within the section.
    return heights[static_cast<size_t>(path.item)];
  }
  int numberOfItems(CollectionView&, int) override { return static_cast<int>(heights.size()); }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath path) override {
    return view.dequeueReusableCell("cell", path);
  }
  std::vector<double> heights;
  int asked = 0;
};

struct Fixture {
  explicit Fixture(std::vector<double> heights, unsigned columns = 2, double width = 100)
      : heights(std::move(heights)) {
    layout = std::make_shared<KLWaterfallLayout>();
    layout->setColumnCount(columns);
    layout->setItemWidth(width);
    layout->setSectionInset({10, 10, 10, 10});
    layout->setDelegate(&this->heights);
    // 230 wide fits two 100-wide columns with 10 on each side and 10 between: x is 10 and 120.
    view = std::make_shared<CollectionView>(Rect{0, 0, 230, 400}, layout);
    view->registerCellClass<CollectionViewCell>("cell");
    view->setDataSource(&this->heights);
    view->reloadData();
  }
  Rect frameOf(int item) { return view->layoutAttributesForItem({0, item})->frame; }
  // Declared first, so it is set before the delegate, layout and view are built.
  std::shared_ptr<platform::RunLoop> loop = platform::RunLoop::setMain(nullptr);
  Heights heights;
  std::shared_ptr<KLWaterfallLayout> layout;
  std::shared_ptr<CollectionView> view;
};

TEST(KLWaterfallLayoutTest, EachItemGoesToTheShortestColumn) {
  // Trace: 50 goes to column 0 at y 10 and 80 to column 1; column 0 is then 70 (10+50+10) and
  // column 1 is 100, so 30 lands in column 0 at y 70 and 40 in column 1 at y 100.
  Fixture f({50, 80, 30, 40});
  EXPECT_EQ(f.frameOf(0), (Rect{10, 10, 100, 50}));
  EXPECT_EQ(f.frameOf(1), (Rect{120, 10, 100, 80}));
  EXPECT_EQ(f.frameOf(2), (Rect{10, 70, 100, 30}));
  EXPECT_EQ(f.frameOf(3), (Rect{120, 100, 100, 40}));
  // Each column height counts the top inset, its items and 10 after each: 10+50+10+30+10 = 110 and
  // 10+80+10+40+10 = 150.
  EXPECT_EQ(f.layout->columnHeights(), (std::vector<double>{110, 150}));
  EXPECT_EQ(f.layout->longestColumnIndex(), 1u);
  EXPECT_EQ(f.layout->collectionViewContentSize(), (Size{230, 150}));
  EXPECT_EQ(f.view->contentSize(), (Size{230, 150}));
  // Four items, four height queries.
  EXPECT_EQ(f.heights.asked, 4);
}

TEST(KLWaterfallLayoutTest, EqualColumnsFillTheFirstRowLeftToRight) {
  // With three 50-wide columns x is 10, 70 (10+50+10) and 130.
  Fixture f({20, 20, 20, 20}, 3, 50);
  EXPECT_EQ(f.frameOf(0).x(), 10);
  EXPECT_EQ(f.frameOf(1).x(), 70);
  EXPECT_EQ(f.frameOf(2).x(), 130);
  // After the first row every column is at 40 (10+20+10), and the tie goes to the leftmost column.
  EXPECT_EQ(f.frameOf(3), (Rect{10, 40, 50, 20}));  // back to the leftmost of equals
  // The strip from y 35 to 45 misses the first row, which ends at y 30, and meets only item 3 at y
  // 40–60.
  auto inRect = f.layout->layoutAttributesForElementsInRect(Rect{0, 35, 300, 10});
  ASSERT_EQ(inRect.size(), 1u);
  EXPECT_EQ(inRect[0].indexPath.item, 3);
}

TEST(KLWaterfallLayoutTest, NoItemsGiveNoSizeAndNoAttributes) {
  Fixture f({});
  EXPECT_EQ(f.layout->collectionViewContentSize(), (Size{0, 0}));
  EXPECT_TRUE(f.layout->itemAttributes().empty());
  EXPECT_FALSE(f.layout->layoutAttributesForItem({0, 0}));
}

TEST(KLWaterfallLayoutTest, OnlyChangedValuesInvalidateAndColumnsStayAtLeastOne) {
  Fixture f({10});
  f.view->layoutAttributesForItem({0, 0});
  ASSERT_TRUE(f.layout->isValid());
  // Setting the same column count, width and inset keeps the layout valid; only the changed width
  // below invalidates it.
  f.layout->setColumnCount(2);
  f.layout->setItemWidth(100);
  f.layout->setSectionInset({10, 10, 10, 10});
  EXPECT_TRUE(f.layout->isValid());
  f.layout->setItemWidth(90);
  EXPECT_FALSE(f.layout->isValid());
  // A count of 0 is stored as 1, so the one item takes the single 90-wide column at x 10.
  f.layout->setColumnCount(0);
  EXPECT_EQ(f.layout->columnCount(), 1u);
  EXPECT_EQ(f.frameOf(0), (Rect{10, 10, 90, 10}));
  // Scrolling keeps the prepared layout.
  EXPECT_FALSE(f.layout->shouldInvalidateLayoutForBoundsChange(Rect{0, 50, 10, 10}));
}

}  // namespace
}  // namespace pavona
