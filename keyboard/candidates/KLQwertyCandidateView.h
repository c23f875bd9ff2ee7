#pragma once
// A candidate bar for a QWERTY panel in four looks (KLQwertyCandidateLook). No panel shows
// it; it is kept whole so that one could. Main thread only.

#include <memory>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLQwertyPanel.h"
#include "keyboard/data/KLCandidateList.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Tracked.h"

namespace pavona {

/// The bar's looks, in the order of their stored numbers 0 to 3.
enum class KLQwertyCandidateLook {
  kToolsBelow,     // the tool row in the lower half
  kStripAndFirst,  // the strip with a first-candidate key below it
  kToolsAbove,     // the tool row in the upper half
  kTabletStrip,    // the strip in the upper half on the tablet background
};

class KLQwertyCandidateView : public platform::ImageView {
 public:
  static std::shared_ptr<KLQwertyCandidateView> create(platform::Rect frame,
                                                       KLQwertyCandidateLook state);
  KLQwertyCandidateView(platform::Rect frame, KLQwertyCandidateLook state);

  KLQwertyCandidateLook state() const { return state_; }
  /// Lays the parts out for the look.
  void setState(KLQwertyCandidateLook state);
  const KLCandidateListRef& candidates() const { return candidates_; }
  /// Stores the list; a different list also goes to the strip.
  void setCandidates(KLCandidateListRef candidates);
  /// The delegate hears the strip's taps, the tool row and expansion.
  void setDelegate(platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate);

  /// What the list is; the first candidate key reports it with its choice.
  KLCandidateListType listType() const { return listType_; }
  void setListType(KLCandidateListType type) { listType_ = type; }
  bool iPadIgnoreCandidateUpdate() const { return iPadIgnoreCandidateUpdate_; }
  void setIPadIgnoreCandidateUpdate(bool on) { iPadIgnoreCandidateUpdate_ = on; }

  void expandCandidates();
  void firstCandidateSelected();
  /// 0 chooses the first candidate key; any other index goes to the delegate as a strip tap.
  void selectIndex(int index);

  KLCandidateCollectionView& candidateView() { return *candidateView_; }
  KLExpandButton& expandButton() { return *expandButton_; }
  KLQwertyPanel& panel() { return *panel_; }
  platform::Button& firstCandidateButton() { return *firstCandidateButton_; }

 private:
  void build();

  KLQwertyCandidateLook state_ = KLQwertyCandidateLook::kToolsBelow;
  KLCandidateListRef candidates_;
  KLCandidateListType listType_ = KLCandidateListType::kWords;
  bool iPadIgnoreCandidateUpdate_ = false;
  platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate_;
  std::shared_ptr<KLCandidateCollectionView> candidateView_;
  std::shared_ptr<KLExpandButton> expandButton_;
  std::shared_ptr<KLQwertyPanel> panel_;
  std::shared_ptr<platform::Button> firstCandidateButton_;
};

}  // namespace pavona
