#pragma once

#include <vector>

#include "platform/CollectionViewLayout.h"

namespace pavona {

/// A flow layout whose rows always span the width: the items of a row share the room left
/// over, and the row runs from the item spacing to the width minus the item spacing.
class KLEmojiStringLayout : public platform::CollectionViewFlowLayout {
 public:
  void prepareLayout() override;
  std::vector<platform::LayoutAttributes> layoutAttributesForElementsInRect(
      const platform::Rect& rect) const override;
  /// Justifies the row of `attributes` from index `from` to `to` (inclusive).
  void updateCells(std::vector<platform::LayoutAttributes>& attributes, long from, long to) const;

 private:
  void justifyRows(std::vector<platform::LayoutAttributes>& attributes) const;
};

}  // namespace pavona
