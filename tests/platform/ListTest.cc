/*
 * Tests list-like views: a flow-layout collection strip, a grouped table, a switch and a text
 * view. The fixture puts a 200x40 horizontal strip inside a 320x480 root. One Words object is both
 * the strip's data source and its delegate. Each test sets the words, calls reloadData, and then
 * reads back visible texts, cell frames, offsets and content size. TouchDriver sends taps and
 * drags through the root, so only views added under it can be hit.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/Switch.h"
#include "platform/TableView.h"
#include "platform/TextView.h"
#include "platform/TouchDriver.h"

namespace pavona::platform {
namespace {

// The label follows the cell's size through its autoresizing mask. reuses counts prepareForReuse
// calls, so a cell that has never been reused can be told apart.
struct WordCell : CollectionViewCell {
  WordCell() {
    label = std::make_shared<Label>();
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    contentView().addSubview(label);
  }
  void prepareForReuse() override { ++reuses; }
  std::shared_ptr<Label> label;
  int reuses = 0;
};

// A strip of words: 60 x 40 items, no gaps.
struct Words : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
  std::vector<std::string> words;
  int made = 0;
  std::vector<int> taps;
  int numberOfItems(CollectionView&, int) override { return static_cast<int>(words.size()); }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath ip) override {
    auto cell = std::static_pointer_cast<WordCell>(view.dequeueReusableCell("word", ip));
    // A cell counts as made only while reuses is still zero and the label's container has no
    // superview yet. The first test expects at most 5 such cells.
    if (cell->reuses == 0 && !cell->label->superview()->superview()) ++made;
    cell->label->setText(words[ip.item]);
    // The label takes the size the layout gave the cell: 100 wide for item 1, 60 for the others.
    cell->label->setFrame(cell->bounds());
    return cell;
  }
  std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, IndexPath ip) override {
    // With spacing zeroed in the fixture, seven words give a content width of 6 x 60 + 100 = 460.
    return Size{ip.item == 1 ? 100.0 : 60.0, 40};
  }
  // Records selected item indexes in the order they were chosen.
  void didSelectItem(CollectionView&, IndexPath ip) override { taps.push_back(ip.item); }
};

class ListTest : public UiFixture {
 protected:
  // The strip must be under root_ for the driver's touches to reach it. Zero spacing makes items
  // touch, so each item's x is the sum of the widths before it.
  ListTest() {
    root_->addSubview(strip_);
    strip_->setDataSource(&words_);
    strip_->setCollectionDelegate(&words_);
    // cellForItem casts every dequeued "word" cell to WordCell, so this registration must name
    // WordCell.
    strip_->registerCellClass<WordCell>("word");
    layout_->setScrollDirection(ScrollDirection::Horizontal);
    layout_->setMinimumInteritemSpacing(0);
    layout_->setMinimumLineSpacing(0);
  }
  std::shared_ptr<View> root_ = std::make_shared<View>(Rect{0, 0, 320, 480});
  std::shared_ptr<CollectionViewFlowLayout> layout_ = std::make_shared<CollectionViewFlowLayout>();
  std::shared_ptr<CollectionView> strip_ =
      std::make_shared<CollectionView>(Rect{0, 0, 200, 40}, layout_);
  Words words_;
  // Declared after root_, so root_ already exists when the driver is built.
  TouchDriver driver_{root_};
};

TEST_F(ListTest, HorizontalStripShowsVisibleItemsReusesCellsAndReloads) {
  words_.words = {"我", "我们", "窝", "握", "卧", "沃", "喔"};
  strip_->reloadData();
  // 60 + 100 + 60: the third item is partly in view.
  EXPECT_EQ(strip_->visibleItemTexts(), (std::vector<std::string>{"我", "我们", "窝"}));
  EXPECT_EQ(strip_->contentSize(), (Size{460, 40}));
  // Item 1 starts right after item 0's 60 points.
  EXPECT_EQ(strip_->cellForItem({0, 1})->frame(), (Rect{60, 0, 100, 40}));

  // The view now covers x 220 to 420. Item 2 ends exactly at 220, so it drops out; items 3 to 6
  // cover 220 to 460.
  strip_->setContentOffset({220, 0});
  EXPECT_EQ(strip_->visibleItemTexts(), (std::vector<std::string>{"握", "卧", "沃", "喔"}));
  // At most 3 and then 4 cells are on screen; cells that left the screen are reused rather than
  // new ones made.
  EXPECT_LE(words_.made, 5);  // cells that left the screen came back

  words_.words = {"你", "尼"};
  // The offset is reset before the reload, so the two 60-wide items (120 in all) fit in the
  // 200-wide strip.
  strip_->setContentOffset({0, 0});
  strip_->reloadData();
  EXPECT_EQ(strip_->visibleItemTexts(), (std::vector<std::string>{"你", "尼"}));
  EXPECT_EQ(strip_->numberOfItems(0), 2);
  EXPECT_EQ(strip_->subviews().size(), 2u);  // no stale cells left on screen
}

// Changes made under a hold are laid out once when it ends, and the strip then shows what the
// same changes show without a hold: the same cells, texts, frames, offset and content size.
TEST_F(ListTest, AHoldLaysOutItsChangesOnceAsTheLastOfThemWould) {
  // Counts prepareLayout calls, which shows how many layout passes a run of changes caused.
  struct Layouts : CollectionViewFlowLayout {
    void prepareLayout() override {
      ++prepared;
      CollectionViewFlowLayout::prepareLayout();
    }
    int prepared = 0;
  };
  // A snapshot of everything the comparison covers. The defaulted == compares all five fields.
  struct Shown {
    std::vector<std::string> texts;
    std::vector<Rect> frames;
    Point offset;
    Size content;
    std::size_t subviews;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [](const CollectionView& strip) {
    Shown out{strip.visibleItemTexts(),
              {},
              strip.contentOffset(),
              strip.contentSize(),
              strip.subviews().size()};
    for (const auto& cell : strip.visibleCells()) out.frames.push_back(cell->frame());
    return out;
  };
  // Each run: a list shown, then a list of its own changed through the steps below.
  using Steps = std::function<void(CollectionView&, Words&)>;
  // Each run mixes reloads, offset changes and frame changes in a different order. The last run
  // changes nothing, so a hold with no changes is checked too.
  const Steps runs[] = {
      [](CollectionView& strip, Words& words) {
        words.words = {"你", "尼", "泥", "拟", "逆", "腻"};
        strip.reloadData();
        strip.setContentOffset({0, 0});
        strip.setFrame({0, 0, 260, 40});
        strip.reloadData();
      },
      [](CollectionView& strip, Words& words) {
        strip.setContentOffset({120, 0});
        words.words = {"我们", "窝"};
        strip.reloadData();
        strip.setFrame({0, 0, 100, 40});
      },
      [](CollectionView& strip, Words&) {
        strip.setFrame({0, 0, 320, 40});
      },
      [](CollectionView&, Words&) {},
  };
  for (std::size_t run = 0; run < std::size(runs); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::optional<Shown> unheld;
    // false comes first, so unheld is filled before the held pass compares against it.
    for (bool held : {false, true}) {
      auto layout = std::make_shared<Layouts>();
      layout->setScrollDirection(ScrollDirection::Horizontal);
      Words words;
      words.words = {"我", "我们", "窝", "握", "卧", "沃", "喔"};
      auto strip = std::make_shared<CollectionView>(Rect{0, 0, 200, 40}, layout);
      strip->setDataSource(&words);
      strip->setCollectionDelegate(&words);
      strip->registerCellClass<WordCell>("word");
      strip->reloadData();
      // Taken after the initial reload, so only the passes caused by the run are counted.
      const int before = layout->prepared;
      if (held) {
        // Both holds end at the closing brace, inner first. No layout pass may run while they are
        // in place.
        CollectionView::CellLayoutHold hold(strip);
        CollectionView::CellLayoutHold inner(strip);  // holds nest
        runs[run](*strip, words);
        EXPECT_EQ(layout->prepared, before);
      } else {
        runs[run](*strip, words);
      }
      if (!held) {
        unheld = shown(*strip);
        continue;
      }
      EXPECT_EQ(shown(*strip), *unheld);
      // At most one pass in total; a run with nothing to lay out may cause none.
      EXPECT_LE(layout->prepared, before + 1);
    }
  }
}

TEST_F(ListTest, TapSelectsTheItemUnderTheFingerAndADragScrollsInstead) {
  words_.words = {"a", "b", "c", "d", "e", "f"};
  strip_->reloadData();
  // Item 2 spans x 160 to 220, only partly inside the 200-wide strip, and the tap still reaches
  // it.
  driver_.tap(*strip_->cellForItem({0, 2}));
  EXPECT_EQ(words_.taps, (std::vector<int>{2}));
  EXPECT_TRUE(driver_.tapItem(*strip_, {0, 5}));  // off screen: scrolled into view first
  // Only items 0 to 5 exist, so index 6 finds nothing and is not recorded.
  EXPECT_FALSE(driver_.tapItem(*strip_, {0, 6}));
  EXPECT_EQ(words_.taps, (std::vector<int>{2, 5}));
  strip_->setContentOffset({0, 0});
  words_.taps = {2};

  // A drag from item 0 scrolls the strip; the item is not chosen and not left pressed.
  auto first = strip_->cellForItem({0, 0});
  // Point (30, 20) lies inside item 0 (x 0 to 60), which is highlighted as soon as the finger is
  // down.
  int id = driver_.touchDown(Point{30, 20});
  EXPECT_TRUE(first->isHighlighted());
  // Moving left by 20 and then by 60 more gives a content offset of 80.
  driver_.moveTo(id, {10, 20});
  driver_.moveTo(id, {-50, 20});
  driver_.touchUp(id);
  EXPECT_EQ(strip_->contentOffset(), (Point{80, 0}));
  EXPECT_FALSE(first->isHighlighted());
  EXPECT_EQ(words_.taps, (std::vector<int>{2}));
}

// Each row has 200 - 5 - 5 = 190 points. a (60) plus b (100) is 160, which fits; adding c would
// make 220, so c starts row 2 at y 5 + 40 = 45. Content height is 5 + 40 + 40 + 5 = 90.
TEST_F(ListTest, VerticalFlowWrapsRowsAndCustomLayoutsPlaceItemsThemselves) {
  words_.words = {"a", "b", "c", "d"};
  layout_->setScrollDirection(ScrollDirection::Vertical);
  layout_->setSectionInset({5, 5, 5, 5});
  strip_->setFrame({0, 0, 200, 300});
  strip_->reloadData();
  // Row 1: a (60) + b (100) fit in 190; c wraps; d follows c.
  EXPECT_EQ(strip_->cellForItem({0, 2})->frame(), (Rect{5, 45, 60, 40}));
  EXPECT_EQ(strip_->cellForItem({0, 3})->frame(), (Rect{65, 45, 60, 40}));
  EXPECT_EQ(strip_->contentSize(), (Size{200, 90}));

  // A layout of its own: every item in one column, 30 high.
  struct Column : CollectionViewLayout {
    int prepared = 0;
    // Rebuilds attributes_ from the current item count on every call, placing item i at y = 30i.
    // With 4 items, item 3 sits at 90 and the height is 120.
    void prepareLayout() override {
      ++prepared;
      attributes_.clear();
      for (int i = 0; i < collectionView()->numberOfItems(0); ++i)
        attributes_.push_back({{0, i}, {0, 30.0 * i, 50, 30}});
    }
    Size collectionViewContentSize() const override { return {50, 30.0 * attributes_.size()}; }
  };
  auto column = std::make_shared<Column>();
  strip_->setCollectionViewLayout(column);
  strip_->reloadData();
  EXPECT_EQ(strip_->cellForItem({0, 3})->frame(), (Rect{0, 90, 50, 30}));
  EXPECT_EQ(strip_->contentSize(), (Size{50, 120}));
  int before = column->prepared;
  // A change of offset alone must not run prepareLayout again.
  strip_->setContentOffset({0, 10});  // scrolling keeps the layout
  EXPECT_EQ(column->prepared, before);
}

// Two sections: two rows, then one. Every row is 50 high. A cell is dequeued by "row" and made new
// only when none is free.
struct Settings : TableViewDataSource, TableViewDelegate {
  std::vector<std::vector<std::string>> rows{{"声音", "震动"}, {"关于"}};
  std::vector<IndexPath> selected;
  int numberOfSections(TableView&) override { return static_cast<int>(rows.size()); }
  int numberOfRows(TableView&, int s) override { return static_cast<int>(rows[s].size()); }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override {
    auto cell = t.dequeueReusableCell("row");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    cell->textLabel().setText(rows[ip.section][ip.row()]);
    return cell;
  }
  std::optional<double> heightForRow(TableView&, IndexPath) override { return 50.0; }
  void didSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

TEST_F(ListTest, TableStacksSectionsAndReportsTappedRows) {
  Settings settings;
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400}, TableViewStyle::Grouped);
  root_->addSubview(table);
  table->setDataSource(&settings);
  table->setTableDelegate(&settings);
  table->reloadData();
  EXPECT_EQ(table->rowTexts(), (std::vector<std::string>{"声音", "震动", "关于"}));
  // The test expects a 35-point gap before each grouped section. The second section's first row
  // therefore starts at 35 + 2 x 50 + 35 = 170.
  EXPECT_EQ(table->rectForRow({1, 0}), (Rect{0, 35 + 100 + 35, 320, 50}));
  EXPECT_TRUE(driver_.tapRow(*table, {1, 0}));
  EXPECT_EQ(settings.selected, (std::vector<IndexPath>{{1, 0}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{1, 0}));
  std::vector<std::shared_ptr<TableViewCell>> old{
      table->cellForRow({0, 0}), table->cellForRow({0, 1}), table->cellForRow({1, 0})};
  settings.rows = {{"关于"}};
  table->reloadData();
  // The row came back from the previous load.
  EXPECT_NE(std::find(old.begin(), old.end(), table->cellForRow({0, 0})), old.end());
  EXPECT_EQ(table->rowTexts(), (std::vector<std::string>{"关于"}));
}

TEST_F(ListTest, SwitchFlipsOnTapAndTextViewTakesTyping) {
  auto sw = std::make_shared<Switch>(Rect{10, 300, 0, 0});
  root_->addSubview(sw);
  int changes = 0;
  sw->addTarget(this, ControlEventValueChanged, [&](Control&, const Event*) { ++changes; });
  // A switch built with zero size takes the size 51x31.
  EXPECT_EQ(sw->frame().size, (Size{51, 31}));
  driver_.tap(*sw);
  EXPECT_TRUE(sw->isOn());
  // Setting the value in code does not fire ValueChanged, so only the tap is counted.
  sw->setOn(false);
  EXPECT_EQ(changes, 1);

  TextView echo(Rect{0, 0, 320, 100});
  echo.insertText("你好");
  echo.insertText("👍🏽");
  // A single delete removes the thumb together with its skin-tone modifier, leaving "你好".
  echo.deleteBackward();
  EXPECT_EQ(echo.text(), "你好");
  echo.setEditable(false);
  // Insertion is ignored while the view is not editable.
  echo.insertText("x");
  EXPECT_EQ(echo.text(), "你好");
}

}  // namespace
}  // namespace pavona::platform
