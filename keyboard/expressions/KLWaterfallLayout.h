#pragma once

#include <cstdint>
#include <vector>

#include "platform/CollectionView.h"
#include "platform/Tracked.h"

namespace pavona {

/// Gives the waterfall layout the height of each item.
class KLWaterfallLayoutDelegate : public platform::CollectionViewDelegate {
 public:
  /// Asked for every item at each preparation.
  virtual double heightForItemAtIndexPath(platform::IndexPath) { return 0; }
  /// Declared for delegates that want it; the layout never asks.
  virtual double widthForItemAtIndexPath(platform::IndexPath) { return 0; }
};

/// Items of one width and their own heights in columns, each item going to the column that
/// is shortest at that moment (the leftmost among equals). Section 0 only.
class KLWaterfallLayout : public platform::CollectionViewLayout {
 public:
  KLWaterfallLayout() = default;
  ~KLWaterfallLayout() override;

  KLWaterfallLayoutDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLWaterfallLayoutDelegate> d) { delegate_ = std::move(d); }
  unsigned columnCount() const { return columnCount_; }
  /// At least one column: a layout without columns could place no item.
  void setColumnCount(unsigned count);
  double itemWidth() const { return itemWidth_; }
  void setItemWidth(double width);
  platform::EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(platform::EdgeInsets inset);
  std::int64_t itemCount() const { return itemCount_; }
  void setItemCount(std::int64_t count) { itemCount_ = count; }
  double interitemSpacing() const { return interitemSpacing_; }
  void setInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
  const std::vector<double>& columnHeights() const { return columnHeights_; }
  void setColumnHeights(std::vector<double> heights) { columnHeights_ = std::move(heights); }
  const std::vector<platform::LayoutAttributes>& itemAttributes() const { return attributes_; }
  void setItemAttributes(std::vector<platform::LayoutAttributes> attributes) {
    attributes_ = std::move(attributes);
  }

  unsigned shortestColumnIndex() const;
  unsigned longestColumnIndex() const;

  void prepareLayout() override;
  platform::Size collectionViewContentSize() const override;
  std::optional<platform::LayoutAttributes> layoutAttributesForItem(
      platform::IndexPath indexPath) const override;
  bool shouldInvalidateLayoutForBoundsChange(const platform::Rect&) const override { return false; }

 private:
  platform::TrackedRef<KLWaterfallLayoutDelegate> delegate_;
  unsigned columnCount_ = 2;
  double itemWidth_ = 153;
  platform::EdgeInsets sectionInset_;
  std::int64_t itemCount_ = 0;
  double interitemSpacing_ = 0;
  std::vector<double> columnHeights_;
};

}  // namespace pavona
