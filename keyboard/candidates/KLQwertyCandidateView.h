#pragma once
// A candidate bar for a QWERTY panel in four looks: tool row below (0), strip with a first
// candidate key below it (1), tool row above (2), strip above on the tablet background (3).
// No panel shows it; it is kept whole so that one could. Main thread only.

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

class KLQwertyCandidateView : public platform::ImageView {
 public:
  static std::shared_ptr<KLQwertyCandidateView> create(platform::Rect frame, int state);
  KLQwertyCandidateView(platform::Rect frame, int state);

  int state() const { return state_; }
  /// Lays the parts out for look 0 to 3; other values are stored and change nothing more.
  void setState(int state);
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

  int state_ = 0;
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
