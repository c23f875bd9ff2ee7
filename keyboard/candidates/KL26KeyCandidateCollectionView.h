#pragma once
// A one-row, horizontally scrolling strip of bordered candidate cells that reports taps by
// index. No panel shows it (the panels use KLCandidateCollectionView); it is kept whole so
// that a panel could. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "keyboard/data/KLCandidateList.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/Tracked.h"

namespace pavona {

class KL26KeyCandidateCollectionView;

class KL26KeyCandidateCollectionViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KL26KeyCandidateCollectionViewDelegate() = default;
  virtual void candidateView(KL26KeyCandidateCollectionView& /*view*/,
                             int /*didSelectCandidateAtIndex*/) {}
};

/// A cell: its text centred in a bordered label that fills it.
class KL26KeyCandidateCollectionViewCell : public platform::CollectionViewCell {
 public:
  explicit KL26KeyCandidateCollectionViewCell(platform::Rect frame = {});

  const std::string& word() const { return word_; }
  /// Shows `word`; the same text again changes nothing.
  void setWord(const std::string& word);
  platform::Label& textLabel() { return *textLabel_; }

 private:
  std::string word_;
  std::shared_ptr<platform::Label> textLabel_;
};

class KL26KeyCandidateCollectionView : public platform::CollectionView,
                                       public platform::CollectionViewDataSource,
                                       public platform::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kCellIdentifier = "KL26KeyCandidateCollectionViewCell";

  /// How wide the cells are.
  enum class CellWidth {
    kFixed,   // a tenth of the screen
    kByText,  // sized to their text
  };

  /// The frame's height is replaced by the candidate row height.
  static std::shared_ptr<KL26KeyCandidateCollectionView> create(platform::Rect frame);
  explicit KL26KeyCandidateCollectionView(platform::Rect frame);

  const KLCandidateListRef& candidates() const { return candidates_; }
  /// Shows `candidates`; the very list already shown does not reload.
  void setCandidates(KLCandidateListRef candidates);

  CellWidth cadidateType() const { return cadidateType_; }
  void setCadidateType(CellWidth type) { cadidateType_ = type; }

  void setCandidateDelegate(platform::TrackedRef<KL26KeyCandidateCollectionViewDelegate> d) {
    candidateDelegate_ = std::move(d);
  }

  /// The size of item `index`.
  platform::Size itemSize(int index) const;

  using CollectionView::cellForItem;
  using CollectionView::numberOfItems;
  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            platform::IndexPath indexPath) override;
  void didSelectItem(platform::CollectionView& view, platform::IndexPath indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView& view,
                                            platform::CollectionViewLayout& layout,
                                            platform::IndexPath indexPath) override;
  std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&,
                                                      platform::CollectionViewLayout&,
                                                      int) override {
    return platform::EdgeInsets{};
  }

 private:
  std::string textAt(int index) const;

  KLCandidateListRef candidates_;
  CellWidth cadidateType_ = CellWidth::kFixed;
  platform::TrackedRef<KL26KeyCandidateCollectionViewDelegate> candidateDelegate_;
};

}  // namespace pavona
