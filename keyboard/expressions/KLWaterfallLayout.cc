/*
 * Lays out the items of section 0 in a fixed number of equal-width columns. prepareLayout asks the
 * delegate for every item's height and puts each item on the shortest column, keeping its frame in
 * attributes_ and the next free y of each column in columnHeights_. Later size and attribute
 * queries read only those two, so they reflect the last preparation. The setters ask for a new
 * preparation only when a value actually changes.
 */
#include "keyboard/expressions/KLWaterfallLayout.h"

#include <limits>

namespace pavona {

using platform::IndexPath;
using platform::LayoutAttributes;
using platform::Rect;

namespace {
// The vertical gap between two items of a column.
constexpr double kLineSpacing = 10;
}  // namespace

KLWaterfallLayout::~KLWaterfallLayout() {
  columnHeights_.clear();
  attributes_.clear();
}

void KLWaterfallLayout::setColumnCount(unsigned count) {
  // A count of 0 becomes 1, so columnHeights_ is never empty after a preparation.
  if (count < 1) count = 1;
  if (count == columnCount_) return;
  columnCount_ = count;
  invalidateLayout();
}

void KLWaterfallLayout::setItemWidth(double width) {
  if (width == itemWidth_) return;
  itemWidth_ = width;
  invalidateLayout();
}

void KLWaterfallLayout::setSectionInset(platform::EdgeInsets inset) {
  if (inset == sectionInset_) return;
  sectionInset_ = inset;
  invalidateLayout();
}

unsigned KLWaterfallLayout::shortestColumnIndex() const {
  unsigned index = 0;
  // The strict < keeps the first of equal columns, so ties go to the leftmost column.
  double shortest = std::numeric_limits<float>::max();
  for (unsigned i = 0; i < columnHeights_.size(); ++i) {
    if (columnHeights_[i] < shortest) {
      shortest = columnHeights_[i];
      index = i;
    }
  }
  return index;
}

unsigned KLWaterfallLayout::longestColumnIndex() const {
  unsigned index = 0;
  double longest = 0;
  for (unsigned i = 0; i < columnHeights_.size(); ++i) {
    if (columnHeights_[i] > longest) {
      longest = columnHeights_[i];
      index = i;
    }
  }
  return index;
}

void KLWaterfallLayout::prepareLayout() {
  platform::CollectionView* view = collectionView();
  itemCount_ = view ? view->numberOfItems(0) : 0;
  // The horizontal gap is reset to 10 at every preparation, replacing any value set through
  // setInteritemSpacing.
  interitemSpacing_ = 10;
  columnHeights_.assign(columnCount_, sectionInset_.top);
  attributes_.clear();
  for (int i = 0; i < itemCount_; ++i) {
    IndexPath path{0, i};
    // With no delegate every item gets height 0, so all items are stacked at each column's top
    // with only the line spacing between them.
    double height = delegate_ ? delegate_->heightForItemAtIndexPath(path) : 0;
    unsigned column = shortestColumnIndex();
    double y = columnHeights_[column];
    // Example: with 2 columns, width 153, zero insets and heights 100, 50, 80, item 0 goes to
    // column 0 at y 0 and item 1 to column 1 at y 0. Column 1 then reaches 60, lower than column
    // 0's 110, so item 2 goes to column 1 at x 163, y 60.
    double x = sectionInset_.left + column * (itemWidth_ + interitemSpacing_);
    LayoutAttributes attributes;
    attributes.indexPath = path;
    attributes.frame = Rect{x, y, itemWidth_, height};
    attributes_.push_back(attributes);
    columnHeights_[column] = y + height + kLineSpacing;
  }
}

platform::Size KLWaterfallLayout::collectionViewContentSize() const {
  if (itemCount_ == 0 || columnHeights_.empty()) return {};
  double width = collectionView() ? collectionView()->frame().width() : 0;
  // The height is the tallest column's next free y, minus the gap, plus the bottom inset. In the
  // example that is 150 − 10 + bottom.
  return {width, columnHeights_[longestColumnIndex()] - interitemSpacing_ + sectionInset_.bottom};
}

std::optional<LayoutAttributes> KLWaterfallLayout::layoutAttributesForItem(
    IndexPath indexPath) const {
  // Anything outside section 0 or the prepared range gives no attributes rather than an
  // out-of-range read.
  if (indexPath.section != 0 || indexPath.item < 0 ||
      indexPath.item >= static_cast<int>(attributes_.size())) {
    return std::nullopt;
  }
  return attributes_[indexPath.item];
}

}  // namespace pavona
