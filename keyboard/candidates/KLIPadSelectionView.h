#pragma once
// The candidate area of the tablet panel, beside its narrow key panel: a one-row strip of
// candidates with an expand key at its right end, a large first-candidate card below it and
// a narrow left column (the nine-key panel's pinyin choices, or a symbol list). Expanding
// turns the card area into the full grid and shrinks the first candidate to a header row.
// It holds no data of its own: the current key panel pushes its content in and gets the
// taps back through KLIPadKeyPanel. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLCandidateStatus.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadKeyPanel.h"
#include "keyboard/data/KLCandidateList.h"
#include "platform/NotificationCenter.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KLIPadSelectionView : public platform::View, public KLCandidateCollectionViewDelegate {
 public:
  /// Option 0 is the normal layout; 1 a debug layout with no expand key, the strip made as a
  /// grid below the header row, and the first candidate showing pinyin only. Builds the
  /// card, the strip, the left column and (option 0) the expand key, and follows the
  /// "left_or_right" notification.
  static std::shared_ptr<KLIPadSelectionView> create(platform::Rect frame, int option = 0);
  KLIPadSelectionView(platform::Rect frame, int option);
  ~KLIPadSelectionView() override;

  /// The tablet keyboard's height, which is also the strip's: 264 on a full-size iPad and
  /// 297 on other tablets; a phone application on a tablet 253; phones 280 (667 high),
  /// 288 (736 high), else 253.
  static double keyboardHeight();
  /// The side of the left column: the standard setting "left_or_right" (absent 0); 0 puts
  /// it at the left edge, any other value at the right edge.
  static int side();

  // ---- Content from the key panel -------------------------------------------------------
  /// Shows the list (null or empty hides the expand key) and collapses.
  void setCandidates(KLCandidateListRef candidates);
  void setLeftCandidates(KLCandidateListRef candidates);
  /// Option 0 only: the card shows the pinyin over the hanzi, the fixed parts bold.
  void setPinyin(const std::optional<std::string>& pinyin, const std::optional<std::string>& hanzi,
                 const std::optional<std::string>& fixedPinyin,
                 const std::optional<std::string>& fixedHanzi);
  /// Option 0 only: the card shows the hanzi, its pinyin looked up by the card.
  void setHanziLabelText(const std::optional<std::string>& hanzi,
                         const std::optional<std::string>& fixedPinyin,
                         const std::optional<std::string>& fixedHanzi);
  /// Option 1 only: the card shows the pinyin alone.
  void setPinyinLabelText(const std::optional<std::string>& pinyin,
                          const std::optional<std::string>& fixedPinyin,
                          const std::optional<std::string>& fixedHanzi);
  /// The nine-key panel reads it to choose between the three setters above.
  int option() const { return option_; }

  // ---- Layout ---------------------------------------------------------------------------
  /// Lays out collapsed or expanded (unset lays out collapsed) for the current width and side.
  void setCandidateStatus(KLCandidateStatus status);
  /// Unset until the first status is set.
  KLCandidateStatus candidateStatus() const { return candidateStatus_; }
  /// Lays the current status out again (after the width or the side changed). Unset lays
  /// out collapsed and stays unset.
  void resetFrame();
  void directionDidChanged(const platform::Notification& notification);

  // ---- The key panel that gets the taps ---------------------------------------------------
  KLIPadKeyPanel* currentKeyboardView() const { return currentKeyboardView_.get(); }
  void setCurrentKeyboardView(platform::TrackedRef<KLIPadKeyPanel> panel) {
    currentKeyboardView_ = std::move(panel);
  }

  // ---- Taps -----------------------------------------------------------------------------
  /// The strip or grid: the panel chooses that index. The left column: the nine-key panel
  /// chooses that entry; any other panel commits its text. Out-of-range indices do nothing.
  void candidateView(KLCandidateCollectionView& sender, int index) override;
  /// The first-candidate card: the panel chooses index 0.
  void selectFirstCandidate();
  /// The expand key: expanded collapses, anything else expands.
  void expandCandidate();

  // ---- Parts ----------------------------------------------------------------------------
  KLFirstCandidateButton& firstCandidateButton() const { return *firstCandidateButton_; }
  KLCandidateCollectionView& topCandidateView() const { return *topCandidateView_; }
  KLCandidateCollectionView& leftCandidateView() const { return *leftCandidateView_; }
  /// Null in option 1.
  KLExpandButton* expandButton() const { return expandButton_.get(); }

 private:
  void build();
  void layOutCollapsed();
  void layOutExpanded();
  void placeBody(platform::View& body, double w, double h);

  int option_ = 0;
  KLCandidateStatus candidateStatus_ = KLCandidateStatus::kUnset;
  std::shared_ptr<KLFirstCandidateButton> firstCandidateButton_;
  std::shared_ptr<KLCandidateCollectionView> topCandidateView_;
  std::shared_ptr<KLCandidateCollectionView> leftCandidateView_;
  std::shared_ptr<KLExpandButton> expandButton_;
  platform::TrackedRef<KLIPadKeyPanel> currentKeyboardView_;
  platform::ObserverToken directionObserver_;
};

}  // namespace pavona
