#include "keyboard/candidates/KLCandidateViewFullLayout.h"

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "platform/Utf.h"

namespace pavona {

KLCandidateViewFullLayout::KLCandidateViewFullLayout() {
  setMinimumInteritemSpacing(0);
  setMinimumLineSpacing(0);
  setItemSize({kColumnWidth, KLCandidateMetrics::rowHeight()});
  setScrollDirection(platform::ScrollDirection::Vertical);
}

int KLCandidateViewFullLayout::columnsForLength(size_t units) {
  if (units <= 4) return 1;
  if (units <= 8) return 2;
  if (units <= 12) return 3;
  return 4;
}

void KLCandidateViewFullLayout::prepareLayout() {
  CollectionViewFlowLayout::prepareLayout();
  const double rowHeight = KLCandidateMetrics::rowHeight();
  const auto* view = dynamic_cast<const KLCandidateCollectionView*>(collectionView());
  const KLCandidateList* list = view && view->candidates() ? view->candidates().get() : nullptr;
  // Items go left to right in rows of four columns; one that does not fit in what is left
  // of the row starts the next row. The k-th item matches the k-th candidate: the strip's
  // first-candidate offset only applies to one-row strips.
  int column = 0, row = 0;
  double bottom = 0;
  for (size_t k = 0; k < attributes_.size(); ++k) {
    size_t units = 0;
    if (list && k < list->size()) {
      if (auto text = candidateText((*list)[k])) units = platform::Utf::utf16Length(*text);
    }
    const int span = columnsForLength(units);
    if (column + span > kColumns) {
      column = 0;
      ++row;
    }
    auto& frame = attributes_[k].frame;
    frame.origin = {column * kColumnWidth, row * rowHeight};
    frame.size.width = span * kColumnWidth;
    if (span == 1) frame.size.height = rowHeight;
    bottom = std::max(bottom, frame.origin.y + std::max(frame.size.height, rowHeight));
    column += span;
  }
  contentSize_ = {kColumns * kColumnWidth, bottom};
}

std::optional<platform::LayoutAttributes> KLCandidateViewFullLayout::layoutAttributesForItem(
    platform::IndexPath indexPath) const {
  for (const auto& a : attributes_)
    if (a.indexPath == indexPath) return a;
  return std::nullopt;
}

}  // namespace pavona
