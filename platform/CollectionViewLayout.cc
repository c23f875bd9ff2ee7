/*
 * Answers attribute queries for a collection view from attributes_, a flat list that prepareLayout
 * fills in. The base class scans that list and decides when bounds changes invalidate it. The flow
 * layout packs each section's items into lines along the scroll-crossing axis and wraps them at
 * the inset limit. It centres items within each line's thickness, steps across by line gaps, and
 * derives the content size. Per-section values come from a flow-layout delegate when the
 * collection view has one.
 */
#include "platform/CollectionViewLayout.h"

#include <algorithm>

#include "platform/CollectionView.h"

namespace pavona::platform {

std::vector<LayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
  std::vector<LayoutAttributes> out;
  for (const auto& a : attributes_) {
    // A linear scan; every attribute whose frame meets the rect is returned, in stored order.
    if (a.frame.intersects(rect)) out.push_back(a);
  }
  return out;
}

std::optional<LayoutAttributes> CollectionViewLayout::layoutAttributesForItem(
    IndexPath indexPath) const {
  for (const auto& a : attributes_) {
    if (a.indexPath == indexPath) return a;
  }
  return std::nullopt;
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
  // With no collection view the layout always invalidates; otherwise only a size change does, so
  // scrolling keeps the attributes.
  return !collectionView_ || collectionView_->bounds().size != newBounds.size;
}

void CollectionViewLayout::invalidateLayout() {
  valid_ = false;
  // setNeedsLayout leads to the view's layoutSubviews, whose update prepares the layout again.
  if (collectionView_) collectionView_->setNeedsLayout();
}

void CollectionViewFlowLayout::prepareLayout() {
  attributes_.clear();
  contentSize_ = {};
  CollectionView* cv = collectionView();
  if (!cv) return;
  // If the delegate is not a flow-layout delegate this is null, and the layout's own values apply.
  auto* flow = dynamic_cast<CollectionViewDelegateFlowLayout*>(cv->collectionDelegate());
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const Size bounds = cv->bounds().size;
  // "Along" runs within a line (x for rows), "across" from line to line.
  double across = 0;
  for (int s = 0; s < cv->numberOfSections(); ++s) {
    EdgeInsets inset = sectionInset_;
    double lineGap = lineSpacing_, itemGap = itemSpacing_;
    if (flow) {
      inset = flow->insetForSection(*cv, *this, s).value_or(inset);
      lineGap = flow->minimumLineSpacingForSection(*cv, *this, s).value_or(lineGap);
      itemGap = flow->minimumInteritemSpacingForSection(*cv, *this, s).value_or(itemGap);
    }
    const double startAlong = vertical ? inset.left : inset.top;
    const double limit = vertical ? bounds.width - inset.right : bounds.height - inset.bottom;
    across += vertical ? inset.top : inset.left;
    std::vector<LayoutAttributes> line;
    double along = startAlong, lineThickness = 0;
    auto closeLine = [&] {
      for (auto& a : line) {
        // Centred across the line.
        double thick = vertical ? a.frame.size.height : a.frame.size.width;
        double off = (lineThickness - thick) / 2;
        if (vertical)
          a.frame.origin.y = across + off;
        else
          a.frame.origin.x = across + off;
        attributes_.push_back(a);
      }
      if (!line.empty()) across += lineThickness;
      line.clear();
      along = startAlong;
      lineThickness = 0;
    };
    int items = cv->numberOfItems(s);
    for (int i = 0; i < items; ++i) {
      IndexPath ip{s, i};
      Size size = itemSize_;
      if (flow) size = flow->sizeForItem(*cv, *this, ip).value_or(size);
      double len = vertical ? size.width : size.height;
      double thick = vertical ? size.height : size.width;
      // Example, vertical with width 320 and insets of 10: the limit is 310. Items 100 long with a
      // gap of 10 start at 10 and 120, while a third at 230 would end at 330, so it wraps. The
      // 1e-9 tolerance lets an item end exactly at the limit, and an item longer than the line
      // still goes alone on an empty line.
      if (!line.empty() && along + len > limit + 1e-9) {
        closeLine();
        // The line gap is added only between lines, never after a section's last line.
        across += lineGap;
      }
      LayoutAttributes a{ip, vertical ? Rect{along, 0, size.width, size.height}
                                      : Rect{0, along, size.width, size.height}};
      line.push_back(a);
      along += len + itemGap;
      lineThickness = std::max(lineThickness, thick);
    }
    closeLine();
    across += vertical ? inset.bottom : inset.right;
  }
  // The along axis keeps the full bounds size, so only the across axis scrolls.
  contentSize_ = vertical ? Size{bounds.width, across} : Size{across, bounds.height};
}

}  // namespace pavona::platform
