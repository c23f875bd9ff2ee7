/*
 * Drives a scrolling grid of reusable cells. reloadData and changes of frame or offset lead to
 * updateVisibleCells. That method prepares the layout if needed, asks it for the attributes within
 * the bounds, recycles the cells no longer wanted into per-identifier pools, and gets new cells
 * from the data source. Touches on a cell go to its owner's cellTouch* methods, which highlight
 * it, consult the delegate and select it. layout_->valid_, loaded_ and the hold counter decide
 * when layout and cell updates really run.
 */
#include "platform/CollectionView.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/Log.h"

namespace pavona::platform {

// Cell -------------------------------------------------------------------------------------

CollectionViewCell::CollectionViewCell(Rect frame)
    : View(frame), contentView_(std::make_shared<View>(bounds())) {
  contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addSubview(contentView_);
}

void CollectionViewCell::setFrame(const Rect& frame) {
  View::setFrame(frame);
  // The bounds are set directly rather than through autoresizing, so the two background views,
  // which get no autoresizing mask here, follow the cell's size as well.
  contentView_->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // Index 0 puts it behind everything, including the selected background and the content.
    insertSubview(backgroundView_, 0);
  }
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(v);
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setFrame(bounds());
    // The resulting order from back to front is background, selected background, content.
    insertSubviewBelow(selectedBackgroundView_, contentView_.get());
  }
  updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
  // The selected background shows while the cell is either highlighted or selected, and hides
  // otherwise.
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(highlighted_ || selected_));
}

void CollectionViewCell::setHighlighted(bool h) {
  highlighted_ = h;
  updateBackgrounds();
  // Labels and image views inside show their highlighted look too.
  std::function<void(View&)> mark = [&](View& v) {
    if (auto* l = dynamic_cast<Label*>(&v)) l->setHighlighted(h);
    if (auto* i = dynamic_cast<ImageView*>(&v)) i->setHighlighted(h);
    for (auto& s : v.subviews()) mark(*s);
  };
  mark(*contentView_);
}

void CollectionViewCell::setSelected(bool s) {
  selected_ = s;
  updateBackgrounds();
}

void CollectionViewCell::touchesBegan(const TouchSet&, const Event&) {
  if (owner_) owner_->cellTouchBegan(*this);
}

void CollectionViewCell::touchesMoved(const TouchSet& touches, const Event&) {
  // Only a highlighted cell reacts, and only the first touch counts; leaving the bounds cancels
  // the press.
  if (!owner_ || touches.empty() || !highlighted_) return;
  if (!bounds().contains(touches.front()->locationInView(this))) owner_->cellTouchCancelled(*this);
}

void CollectionViewCell::touchesEnded(const TouchSet& touches, const Event&) {
  if (!owner_ || touches.empty()) return;
  // The owner decides selection; `inside` is false when the finger lifts outside the cell.
  owner_->cellTouchEnded(*this, bounds().contains(touches.front()->locationInView(this)));
}

void CollectionViewCell::touchesCancelled(const TouchSet&, const Event&) {
  if (owner_) owner_->cellTouchCancelled(*this);
}

// View -------------------------------------------------------------------------------------

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame) {
  // setCollectionViewLayout ignores null, so this fallback keeps layout_ non-null, which
  // reloadData and prepareIfNeeded dereference without checking.
  setCollectionViewLayout(layout ? std::move(layout)
                                 : std::make_shared<CollectionViewFlowLayout>());
}

CollectionView::~CollectionView() {
  // Clears the back-pointers held by the layout and the visible cells, so neither reaches this
  // view after it is gone.
  if (layout_) layout_->collectionView_ = nullptr;
  for (auto& [ip, cell] : visible_) cell->owner_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout,
                                             bool animated) {
  if (!layout) return;
  if (layout_) layout_->collectionView_ = nullptr;
  layout_ = std::move(layout);
  layout_->collectionView_ = this;
  // Forces prepareLayout on the next prepareIfNeeded.
  layout_->valid_ = false;
  if (animated) View::animate(0.3, {});
  if (loaded_) updateVisibleCells(false);
}

void CollectionView::setCollectionDelegate(TrackedRef<CollectionViewDelegate> d) {
  collectionDelegate_ = d;
  setDelegate(d);
  // A flow-layout delegate can supply sizes and insets, so a new delegate invalidates the layout.
  if (layout_) layout_->valid_ = false;
}

EdgeFade CollectionView::edgeFade() const {
  EdgeFade fade = ScrollView::edgeFade();
  fade.under = backgroundView_.get();
  return fade;
}

void CollectionView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    insertSubview(backgroundView_, 0);
  }
}

void CollectionView::registerClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, IndexPath) {
  // operator[] creates an empty pool for an unseen identifier; the cell released last is handed
  // out first.
  auto& pool = pool_[identifier];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = factories_.find(identifier);
  if (it == factories_.end() || !it->second) {
    Log::error("ui", "no cell class registered for " + identifier);
    return nullptr;
  }
  auto cell = it->second();
  // The identifier is stamped here so that recycle can pool the cell later.
  if (cell) cell->reuseIdentifier_ = identifier;
  return cell;
}

int CollectionView::numberOfItems(int section) const {
  // An unknown or negative section reads as 0 items.
  return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
}

void CollectionView::countItems() {
  counts_.clear();
  if (dataSource_) {
    // Negative counts from the data source are clamped to 0.
    int sections = std::max(0, dataSource_->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
      counts_.push_back(std::max(0, dataSource_->numberOfItems(*this, s)));
  }
  // Set even without a data source, so later frame and offset changes start updating cells.
  loaded_ = true;
}

void CollectionView::reloadData() {
  countItems();
  // A reload also clears the selection.
  selected_.clear();
  layout_->valid_ = false;
  updateVisibleCells(true);
}

void CollectionView::prepareIfNeeded() {
  if (!loaded_) countItems();
  // valid_ is set before prepareLayout, so a call back into prepareIfNeeded during it does not
  // prepare again.
  if (!layout_->valid_) {
    layout_->valid_ = true;
    layout_->prepareLayout();
    setContentSize(layout_->collectionViewContentSize());
  }
}

void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
  // Unhighlighting here keeps a reused cell, and its labels, from coming back pressed.
  if (cell->highlighted_) cell->setHighlighted(false);
  cell->removeFromSuperview();
  cell->owner_ = nullptr;
  cell->indexPath_.reset();
  // A cell with no reuse identifier is dropped rather than pooled.
  if (!cell->reuseIdentifier_.empty()) pool_[cell->reuseIdentifier_].push_back(cell);
}

CollectionView::CellLayoutHold::CellLayoutHold(std::shared_ptr<CollectionView> view)
    : view_(std::move(view)) {
  if (view_) ++view_->holds_;
}

CollectionView::CellLayoutHold::~CellLayoutHold() {
  // Only the last hold to end runs the update, and only if one was deferred. The reload flag is
  // ORed, so for example a setFrame, then a reloadData, then another setFrame under a hold end in
  // one updateVisibleCells(true). countItems and the clearing of the selection in reloadData still
  // run at once.
  if (!view_ || --view_->holds_ > 0 || !view_->heldUpdate_) return;
  const bool reload = view_->heldReload_;
  view_->heldUpdate_ = view_->heldReload_ = false;
  view_->updateVisibleCells(reload);
}

void CollectionView::updateVisibleCells(bool reloadAll) {
  if (holds_ > 0) {
    heldUpdate_ = true;
    heldReload_ = heldReload_ || reloadAll;
    return;
  }
  prepareIfNeeded();
  auto attrs = layout_->layoutAttributesForElementsInRect(bounds());
  std::map<IndexPath, LayoutAttributes> wanted;
  for (auto& a : attrs) {
    // Attributes for items beyond the current counts are dropped, so the data source is never
    // asked for them.
    if (a.indexPath.section < numberOfSections() &&
        a.indexPath.item < numberOfItems(a.indexPath.section))
      wanted[a.indexPath] = a;
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    // A full reload recycles every visible cell so the data source fills each one again.
    if (reloadAll || !wanted.count(it->first)) {
      auto cell = it->second;
      it = visible_.erase(it);
      recycle(cell);
    } else {
      ++it;
    }
  }
  for (auto& [ip, a] : wanted) {
    auto found = visible_.find(ip);
    std::shared_ptr<CollectionViewCell> cell;
    if (found != visible_.end()) {
      cell = found->second;
    } else {
      if (!dataSource_) break;
      cell = dataSource_->cellForItem(*this, ip);
      // A null cell leaves that item empty.
      if (!cell) continue;
      cell->owner_ = this;
      cell->indexPath_ = ip;
      // Selection state lives in selected_, so a reused or new cell is told its state here.
      cell->setSelected(selected_.count(ip) > 0);
      visible_[ip] = cell;
      addSubview(cell);
    }
    // Frames and hidden flags are applied on every pass, to kept cells as well as new ones.
    cell->setFrame(a.frame);
    cell->setHidden(a.hidden);
  }
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
    // Newly added cells sit above the background; this moves it back behind them.
    sendSubviewToBack(backgroundView_.get());
  }
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (auto& [ip, c] : visible_) out.push_back(c);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> out;
  for (auto& [ip, c] : visible_) out.push_back(ip);
  return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<LayoutAttributes> CollectionView::layoutAttributesForItem(IndexPath indexPath) {
  // Prepares first, so this works even before the first layout pass.
  prepareIfNeeded();
  return layout_->layoutAttributesForItem(indexPath);
}

void CollectionView::scrollToItem(IndexPath indexPath, bool animated) {
  if (auto a = layoutAttributesForItem(indexPath)) scrollRectToVisible(a->frame, animated);
}

void CollectionView::selectItem(std::optional<IndexPath> indexPath) {
  // Single selection: every previously selected item is cleared first, and nullopt just clears.
  for (auto& ip : selected_) {
    if (auto c = cellForItem(ip)) c->setSelected(false);
  }
  selected_.clear();
  if (!indexPath) return;
  selected_.insert(*indexPath);
  if (auto c = cellForItem(*indexPath)) c->setSelected(true);
}

void CollectionView::deselectItem(IndexPath indexPath) {
  selected_.erase(indexPath);
  if (auto c = cellForItem(indexPath)) c->setSelected(false);
}

std::vector<std::string> CollectionView::visibleItemTexts() const {
  std::vector<std::string> out;
  for (auto& [ip, c] : visible_) out.push_back(visibleText(*c));
  return out;
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  updateVisibleCells(false);
}

void CollectionView::setFrame(const Rect& frame) {
  // The new bounds keep the current origin with the frame's size; the base layout compares only
  // sizes.
  Rect newBounds{bounds().origin, frame.size};
  if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(newBounds)) layout_->valid_ = false;
  ScrollView::setFrame(frame);
  if (loaded_) updateVisibleCells(false);
}

void CollectionView::contentOffsetDidChange() {
  // With the base rule a pure scroll keeps the layout valid, and only the visible cells change.
  if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->valid_ = false;
  if (loaded_) updateVisibleCells(false);
}

void CollectionView::cellTouchBegan(CollectionViewCell& cell) {
  if (!cell.indexPath_) return;
  IndexPath ip = *cell.indexPath_;
  // A delegate can veto the highlight; with no delegate every touch highlights.
  if (collectionDelegate_ && !collectionDelegate_->shouldHighlightItem(*this, ip)) return;
  cell.setHighlighted(true);
  if (collectionDelegate_) collectionDelegate_->didHighlightItem(*this, ip);
}

void CollectionView::cellTouchCancelled(CollectionViewCell& cell) {
  // Ended and cancelled touches act only on highlighted cells, so a vetoed highlight also prevents
  // selection.
  if (!cell.highlighted_ || !cell.indexPath_) return;
  cell.setHighlighted(false);
  if (collectionDelegate_) collectionDelegate_->didUnhighlightItem(*this, *cell.indexPath_);
}

void CollectionView::cellTouchEnded(CollectionViewCell& cell, bool inside) {
  if (!cell.highlighted_ || !cell.indexPath_) return;
  IndexPath ip = *cell.indexPath_;
  // Holds the cell alive through the delegate calls below, in case one of them drops the view's
  // references to it.
  auto keep = std::static_pointer_cast<CollectionViewCell>(cell.shared_from_this());
  cell.setHighlighted(false);
  if (collectionDelegate_) collectionDelegate_->didUnhighlightItem(*this, ip);
  // A finger lifted outside the cell only unhighlights it.
  if (!inside || !allowsSelection_) return;
  if (collectionDelegate_ && !collectionDelegate_->shouldSelectItem(*this, ip)) return;
  selectItem(ip);
  if (collectionDelegate_) collectionDelegate_->didSelectItem(*this, ip);
}

// Hidden views and their whole subtrees are skipped; only Label text is collected, empty pieces
// are skipped, and the rest are joined with single spaces in depth-first order.
std::string visibleText(const View& view) {
  std::string out;
  std::function<void(const View&)> walk = [&](const View& v) {
    if (v.isHidden()) return;
    std::string piece;
    if (auto* l = dynamic_cast<const Label*>(&v)) piece = l->text();
    if (!piece.empty()) {
      if (!out.empty()) out += " ";
      out += piece;
    }
    for (auto& s : v.subviews()) walk(*s);
  };
  walk(view);
  return out;
}

}  // namespace pavona::platform
