#pragma once

#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace pavona::platform {

class CollectionView;

/// Section and item (a table's row is its item).
struct IndexPath {
  int section = 0;
  int item = 0;
  int row() const { return item; }
  auto operator<=>(const IndexPath&) const = default;
};

/// Where one item goes, in content coordinates.
struct LayoutAttributes {
  IndexPath indexPath;
  Rect frame;
  bool hidden = false;
  int zIndex = 0;
};

/// Places the items of a collection view. Subclasses override prepareLayout,
/// collectionViewContentSize and the attribute queries; the view calls prepareLayout before
/// it asks anything after the layout was invalidated.
class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;

  CollectionView* collectionView() const { return collectionView_; }
  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() const { return {}; }
  /// Every item whose frame meets `rect`, in item order.
  virtual std::vector<LayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const;
  virtual std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath) const;
  /// Whether a change of the view's bounds (scrolling, resizing) needs a new preparation.
  virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const;
  /// Asks for a new preparation before the next use.
  void invalidateLayout();
  bool isValid() const { return valid_; }

 protected:
  /// Attributes kept by layouts that compute everything in prepareLayout (the default
  /// queries read them).
  std::vector<LayoutAttributes> attributes_;

 private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;
  bool valid_ = false;
};

enum class ScrollDirection { Vertical, Horizontal };

/// Lines of items: rows that wrap when scrolling vertically, columns that wrap when
/// scrolling horizontally (one row high strips are columns of one). Items are placed from
/// the start of each line with the minimum spacing and centred across the line. Sizes,
/// spacings and insets come from the view's flow delegate where it gives them.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection d) {
    direction_ = d;
    invalidateLayout();
  }
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size s) {
    itemSize_ = s;
    invalidateLayout();
  }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double s) {
    lineSpacing_ = s;
    invalidateLayout();
  }
  double minimumInteritemSpacing() const { return itemSpacing_; }
  void setMinimumInteritemSpacing(double s) {
    itemSpacing_ = s;
    invalidateLayout();
  }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets e) {
    sectionInset_ = e;
    invalidateLayout();
  }

  void prepareLayout() override;
  Size collectionViewContentSize() const override { return contentSize_; }

 private:
  ScrollDirection direction_ = ScrollDirection::Vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double itemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size contentSize_;
};

}  // namespace pavona::platform
