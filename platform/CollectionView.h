#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/CollectionViewLayout.h"
#include "platform/ScrollView.h"

namespace pavona::platform {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource : public virtual Trackable {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView&) { return 1; }
  virtual int numberOfItems(CollectionView& view, int section) = 0;
  /// Usually a cell from view.dequeueReusableCell(identifier, indexPath), filled in.
  virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view,
                                                          IndexPath indexPath) = 0;
};

/// Every method optional.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool shouldHighlightItem(CollectionView&, IndexPath) { return true; }
  virtual void didHighlightItem(CollectionView&, IndexPath) {}
  virtual void didUnhighlightItem(CollectionView&, IndexPath) {}
  virtual bool shouldSelectItem(CollectionView&, IndexPath) { return true; }
  virtual void didSelectItem(CollectionView&, IndexPath) {}
  virtual void didDeselectItem(CollectionView&, IndexPath) {}
};

/// Sizes for a flow layout; an empty answer means "the layout's own value".
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, IndexPath) {
    return {};
  }
  virtual std::optional<EdgeInsets> insetForSection(CollectionView&, CollectionViewLayout&, int) {
    return {};
  }
  virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, CollectionViewLayout&,
                                                             int) {
    return {};
  }
  virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&,
                                                                  CollectionViewLayout&, int) {
    return {};
  }
};

/// An item view: content goes into contentView. It looks pressed (highlighted) while a
/// finger is on it and reports taps to its collection view.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});

  View& contentView() { return *contentView_; }
  std::shared_ptr<View> contentViewPtr() const { return contentView_; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  /// The item it shows while it is on screen.
  std::optional<IndexPath> indexPath() const { return indexPath_; }
  /// Called before the cell is handed out again.
  virtual void prepareForReuse() {}

  void setFrame(const Rect& frame) override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  friend class CollectionView;
  void updateBackgrounds();
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool highlighted_ = false;
  bool selected_ = false;
  std::string reuseIdentifier_;
  std::optional<IndexPath> indexPath_;
  TrackedRef<CollectionView> owner_;
};

/// A scrolling list of cells placed by a layout. Cells are registered by identifier, handed
/// out again once they scroll away (reuse), and made for the visible items only. reloadData
/// asks the data source again at once. Data source and delegate are not
/// owned: each reads as null once it has gone.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;

  CollectionViewLayout& collectionViewLayout() { return *layout_; }
  std::shared_ptr<CollectionViewLayout> layoutPtr() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated = false);
  CollectionViewDataSource* dataSource() const { return dataSource_.get(); }
  void setDataSource(TrackedRef<CollectionViewDataSource> d) { dataSource_ = std::move(d); }
  CollectionViewDelegate* collectionDelegate() const { return collectionDelegate_.get(); }
  /// Also the scroll delegate.
  void setCollectionDelegate(TrackedRef<CollectionViewDelegate> d);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  /// Stays put behind the cells while they scroll.
  void setBackgroundView(std::shared_ptr<View> v);
  /// The background stays whole where the cells fade.
  EdgeFade edgeFade() const override;
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }

  void registerClass(const std::string& identifier, CellFactory factory);
  /// A cell that went out of use, or a new one; null (and a log line) for an unknown identifier.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          IndexPath indexPath);
  template <typename Cell>
  void registerCellClass(const std::string& identifier) {
    registerClass(identifier, [] { return std::make_shared<Cell>(); });
  }

  void reloadData();
  /// While one lives the cells are not laid out: the reloads and the changes of frame or offset
  /// meanwhile are laid out once, when the last hold ends, as the last of them would have laid
  /// them out. For an owner that changes the list and its frames in several steps.
  class CellLayoutHold {
   public:
    explicit CellLayoutHold(std::shared_ptr<CollectionView> view);
    ~CellLayoutHold();
    CellLayoutHold(const CellLayoutHold&) = delete;
    CellLayoutHold& operator=(const CellLayoutHold&) = delete;

   private:
    std::shared_ptr<CollectionView> view_;
  };
  int numberOfSections() const { return static_cast<int>(counts_.size()); }
  int numberOfItems(int section) const;
  /// The cells on screen, in item order.
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  /// The visible cell of the item, else null.
  std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath) const;
  std::optional<LayoutAttributes> layoutAttributesForItem(IndexPath indexPath);
  /// Moves the content so that the item is in view.
  void scrollToItem(IndexPath indexPath, bool animated = false);

  void selectItem(std::optional<IndexPath> indexPath);
  void deselectItem(IndexPath indexPath);
  std::vector<IndexPath> indexPathsForSelectedItems() const {
    return {selected_.begin(), selected_.end()};
  }

  /// For tests: the text of each visible cell (its labels' and buttons' text joined), in item
  /// order.
  std::vector<std::string> visibleItemTexts() const;

  void layoutSubviews() override;
  void setFrame(const Rect& frame) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  friend class CollectionViewCell;
  // Asks the data source for the section and item counts.
  void countItems();
  void prepareIfNeeded();
  void updateVisibleCells(bool reloadAll);
  void recycle(const std::shared_ptr<CollectionViewCell>& cell);
  void cellTouchBegan(CollectionViewCell& cell);
  void cellTouchEnded(CollectionViewCell& cell, bool inside);
  void cellTouchCancelled(CollectionViewCell& cell);

  std::shared_ptr<CollectionViewLayout> layout_;
  TrackedRef<CollectionViewDataSource> dataSource_;
  TrackedRef<CollectionViewDelegate> collectionDelegate_;
  std::shared_ptr<View> backgroundView_;
  bool allowsSelection_ = true;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> pool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::vector<int> counts_;
  bool loaded_ = false;
  std::set<IndexPath> selected_;
  // Cell layouts held off by a CellLayoutHold, and whether one of them was a reload.
  int holds_ = 0;
  bool heldUpdate_ = false;
  bool heldReload_ = false;
};

/// Text shown in a subtree: labels' text and buttons' titles, depth first, joined by " ".
std::string visibleText(const View& view);

}  // namespace pavona::platform
