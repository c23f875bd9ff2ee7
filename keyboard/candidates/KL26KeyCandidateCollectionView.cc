/*
 * Drives a one-row horizontal candidate strip that is its own data source and flow-layout
 * delegate. create points both at the view itself, and setCandidates stores a shared list and
 * reloads. The layout then asks numberOfItems, sizeForItem and cellForItem, each reading the list
 * through textAt. Taps go to the tracked candidate delegate by raw item index.
 */
#include "keyboard/candidates/KL26KeyCandidateCollectionView.h"

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/CollectionViewLayout.h"
#include "platform/Screen.h"
#include "platform/Utf.h"

namespace pavona {

using namespace pavona::platform;

namespace {}

// The label starts at the frame's size and, with flexible width and height, follows the cell as
// the list sizes it. Its one-pixel border in the panel colour outlines every cell.
KL26KeyCandidateCollectionViewCell::KL26KeyCandidateCollectionViewCell(Rect frame)
    : CollectionViewCell(frame),
      textLabel_(std::make_shared<Label>(Rect{0, 0, frame.width(), frame.height()})) {
  // Cells are made at zero size and sized by the list; the label follows.
  contentView().setFrame(bounds());
  textLabel_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  textLabel_->setTextAlignment(TextAlignment::Center);
  textLabel_->setBackgroundColor(Color::clear());
  textLabel_->setFont(Font::systemFont(20));
  textLabel_->setTextColor(Color::black());
  textLabel_->layer().borderWidth = KLCandidateMetrics::onePixel();
  textLabel_->layer().borderColor = KLPalette::kPanelBackground;
  contentView().addSubview(textLabel_);
}

void KL26KeyCandidateCollectionViewCell::setWord(const std::string& word) {
  // Skips only when both the stored word and the label's text already match, so a label whose text
  // was changed elsewhere is set again.
  if (word == word_ && textLabel_->text() == word) return;
  word_ = word;
  textLabel_->setText(word);
}

// The constructor alone leaves data source and delegate unset; create is what wires them to the
// view itself.
std::shared_ptr<KL26KeyCandidateCollectionView> KL26KeyCandidateCollectionView::create(Rect frame) {
  auto view = std::make_shared<KL26KeyCandidateCollectionView>(frame);
  view->setDataSource(view.get());
  view->setCollectionDelegate(view.get());
  return view;
}

KL26KeyCandidateCollectionView::KL26KeyCandidateCollectionView(Rect frame)
    : CollectionView(
          {frame.origin.x, frame.origin.y, frame.width(), KLCandidateMetrics::rowHeight()}, [] {
            auto layout = std::make_shared<CollectionViewFlowLayout>();
            layout->setMinimumInteritemSpacing(0);
            layout->setMinimumLineSpacing(0);
            layout->setScrollDirection(ScrollDirection::Horizontal);
            return layout;
          }()) {
  registerCellClass<KL26KeyCandidateCollectionViewCell>(kCellIdentifier);
  setBackgroundColor(Color::whiteColor());
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
}

void KL26KeyCandidateCollectionView::setCandidates(KLCandidateListRef candidates) {
  if (candidates == candidates_) return;
  candidates_ = std::move(candidates);
  reloadData();
}

std::string KL26KeyCandidateCollectionView::textAt(int index) const {
  // A null list or an index outside 0 to size-1 gives an empty string, as does an element that
  // candidateText gives no text for.
  if (!candidates_ || index < 0 || index >= static_cast<int>(candidates_->size())) return {};
  return candidateText((*candidates_)[index]).value_or("");
}

Size KL26KeyCandidateCollectionView::itemSize(int index) const {
  // By text, the width is 20 per UTF-16 unit plus one unit of margin: "abc" gives (3 + 1) × 20 =
  // 80, and an empty text gives 20. Fixed cells take a tenth of the reference width and the view's
  // current height.
  if (cadidateType_ == CellWidth::kByText) {
    const double n = static_cast<double>(Utf::utf16Length(textAt(index)));
    return {(n + 1) * 20, KLCandidateMetrics::rowHeight()};
  }
  return {KLSizeUtil::referenceWidth() / 10, bounds().height()};
}

int KL26KeyCandidateCollectionView::numberOfItems(CollectionView&, int) {
  return candidates_ ? static_cast<int>(candidates_->size()) : 0;
}

std::shared_ptr<CollectionViewCell> KL26KeyCandidateCollectionView::cellForItem(
    CollectionView& view, IndexPath indexPath) {
  auto cell = std::static_pointer_cast<KL26KeyCandidateCollectionViewCell>(
      view.dequeueReusableCell(kCellIdentifier, indexPath));
  cell->setWord(textAt(indexPath.item));
  return cell;
}

void KL26KeyCandidateCollectionView::didSelectItem(CollectionView&, IndexPath indexPath) {
  // Nothing happens when the delegate is unset or has gone.
  if (auto* delegate = candidateDelegate_.get()) delegate->candidateView(*this, indexPath.item);
}

std::optional<Size> KL26KeyCandidateCollectionView::sizeForItem(CollectionView&,
                                                                CollectionViewLayout&,
                                                                IndexPath indexPath) {
  return itemSize(indexPath.item);
}

}  // namespace pavona
