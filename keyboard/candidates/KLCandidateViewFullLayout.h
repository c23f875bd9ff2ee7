#pragma once
// A grid of four 80-point columns for a candidate view made with a type other than 1, 2 or
// 3: words of up to 4 UTF-16 units take one column, up to 8 two, up to 12 three, longer
// ones a row of their own. The panels expand their strips to type 5 with a plain flow
// layout instead, so this layout is kept small.

#include "platform/CollectionViewLayout.h"

namespace pavona {

class KLCandidateViewFullLayout : public platform::CollectionViewFlowLayout {
 public:
  static constexpr double kColumnWidth = 80;
  static constexpr int kColumns = 4;

  KLCandidateViewFullLayout();

  /// Columns a text of `units` UTF-16 units spans: 1 to 4.
  static int columnsForLength(size_t units);

  void prepareLayout() override;
  platform::Size collectionViewContentSize() const override { return contentSize_; }
  /// The grid frame of the item (the same placement as the rectangle query).
  std::optional<platform::LayoutAttributes> layoutAttributesForItem(
      platform::IndexPath indexPath) const override;

 private:
  platform::Size contentSize_;
};

}  // namespace pavona
