#pragma once

#include <vector>

#include "platform/CollectionViewLayout.h"

namespace pavona {

/// A flow layout whose rows always span the width: the items of a row share the room left
/// over, and the row runs from the item spacing to the width minus the item spacing (or
/// minus the trailing margin, when one is set).
class KLEmojiStringLayout : public platform::CollectionViewFlowLayout {
 public:
  /// Room kept free at the right end of every row; 0 (the default) means the item spacing.
  void setTrailingMargin(double margin) {
    trailingMargin_ = margin;
    invalidateLayout();
  }

  void prepareLayout() override;
  std::vector<platform::LayoutAttributes> layoutAttributesForElementsInRect(
      const platform::Rect& rect) const override;
  /// Justifies the row of `attributes` from index `from` to `to` (inclusive).
  void updateCells(std::vector<platform::LayoutAttributes>& attributes, long from, long to) const;

 private:
  void justifyRows(std::vector<platform::LayoutAttributes>& attributes) const;
  double trailingMargin_ = 0;
};

}  // namespace pavona
