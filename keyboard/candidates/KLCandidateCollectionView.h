#pragma once
// The one scrolling list of candidates every candidate surface reuses: the one-row strip
// above the keys (with its function buttons when there is nothing to choose), the nine-key
// and tablet columns, and the expanded grid. It shows the list its owner gives it, sizes
// items by their text and reports taps through KLCandidateCollectionViewDelegate. It knows
// nothing of searching. Main thread only.

#include <memory>
#include <optional>

#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLCandidateListType.h"
#include "keyboard/data/KLCandidateList.h"
#include "keyboard/ui/KLNotificationNames.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/GestureRecognizer.h"
#include "platform/Layer.h"
#include "platform/NotificationCenter.h"

namespace pavona {

class KLCandidateViewFullLayout;

/// Layout types: how the view lays its items out.
namespace KLCandidateLayoutType {
inline constexpr int kStrip = 1;          // one row, horizontal, with function buttons
inline constexpr int kColumn = 2;         // nine-key left column, vertical
inline constexpr int kTabletColumn = 3;   // tablet left column, 62 wide
inline constexpr int kExpandedStrip = 4;  // one row of squares under the nine-key grid
inline constexpr int kGrid = 5;           // expanded grid of quarter-width columns
}  // namespace KLCandidateLayoutType

/// Owner roles (`functionType`).
namespace KLCandidateFunctionType {
inline constexpr int kNineKeyColumn = 1;
inline constexpr int kMainStrip = 2;         // nine-key panel and 26-key bar, phone
inline constexpr int kTabletLeftColumn = 3;  // tablet selection strip, left column
inline constexpr int kTabletTopStrip = 4;    // tablet selection strip, top strip
inline constexpr int kTabletNineKeyColumn = 5;
inline constexpr int kTabletMainStrip = 6;  // main strips on the tablet idiom
}  // namespace KLCandidateFunctionType

/// Notification names the candidate views listen to. The orientation one carries a bool
/// (true: landscape) as its object.
inline constexpr const char* kNotificationiPadLeftRightChanged =
    "kNotificationiPadLeftRightChanged";

class KLCandidateCollectionView : public platform::CollectionView,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegateFlowLayout {
 public:
  /// Views are shared: make them with create. Type 1 takes the row height, types 2 and 3
  /// their column widths; any type but 1, 2, 3 gets the four-column grid layout.
  static std::shared_ptr<KLCandidateCollectionView> create(platform::Rect frame, int type);
  KLCandidateCollectionView(platform::Rect frame, int type);
  ~KLCandidateCollectionView() override;

  // ---- The list ------------------------------------------------------------------------

  /// Shows `candidates` (null: nothing). The very list already held does nothing at all;
  /// set the list type first. A new list scrolls back to the start.
  void setCandidates(KLCandidateListRef candidates);
  const KLCandidateListRef& candidates() const { return candidates_; }
  /// Number of elements of the list (0 for none).
  int candidateCount() const;

  /// The strip leaves the first candidate out (its owner shows it large): a one-row strip
  /// whose first element is a word or a dictionary, or a string in no mode that is none of
  /// "0", "^_^" and ",". Worked out afresh at every call.
  bool ignoreFirstCandidate() const;
  /// The list element item `item` shows (after the first-candidate offset), if any.
  const KLCandidateItem* elementForItem(int item) const;

  // ---- Configuration -------------------------------------------------------------------

  int type() const { return type_; }
  /// Switches the layout; the frame's other edges stay (growing to grid height is the
  /// owner's work).
  void setType(int type);
  int functionType() const { return functionType_; }
  void setFunctionType(int functionType);

  /// What the list is: words, or one of the panel's own lists (the view is then "in a
  /// mode"). Takes effect at the next setCandidates or reload.
  KLCandidateListType listType() const { return listType_; }
  void setListType(KLCandidateListType type) { listType_ = type; }
  /// The list is numbers, symbols, emoticons or mail domains.
  bool inMode() const { return isModeList(listType_); }

  /// The view sits in the tablet selection strip: no function buttons, tablet backgrounds.
  bool iPadHideFunctionButton() const { return iPadHideFunctionButton_; }
  void setIPadHideFunctionButton(bool hide);
  /// Kept for the nine-key panel, which sets and reads it; the view never reads it.
  bool iPadIgnoreCandidateUpdate() const { return iPadIgnoreCandidateUpdate_; }
  void setIPadIgnoreCandidateUpdate(bool ignore) { iPadIgnoreCandidateUpdate_ = ignore; }
  /// Set by the nine-key panel on its own strip: the tablet background rule differs there.
  bool inNineKeyPanel() const { return inNineKeyPanel_; }
  void setInNineKeyPanel(bool inPanel) { inNineKeyPanel_ = inPanel; }

  /// Not owned: reads null once the delegate has gone.
  KLCandidateCollectionViewDelegate* candidateDelegate() const { return candidateDelegate_.get(); }
  void setCandidateDelegate(platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate) {
    candidateDelegate_ = std::move(delegate);
  }

  /// Last orientation a one-row strip heard.
  bool isLandscape() const { return landscape_; }

  /// An optional one-pixel line along the top edge that an owner may assign; shown for the
  /// main strips (roles 2, 4, 6) in type 1. The getter first fits it to the view's width.
  std::shared_ptr<platform::Layer> topLayer();
  void setTopLayer(std::shared_ptr<platform::Layer> layer);
  void resetTopLayer();

  /// The background rule: colour and image by type, screen, role, modes and tablet side.
  void resetBackgroundView();

  // ---- Function buttons (views created with type 1 only) ---------------------------------

  void setFunctionButtonHidden(bool hidden);
  /// Right-aligns promotion, emoji, settings and hide-keyboard at the view's right edge.
  void resetFunctionButtonFrame();
  platform::Button* promotionBtn() const { return promotionBtn_.get(); }
  platform::Button* btnEmoji() const { return btnEmoji_.get(); }
  platform::Button* settingBtn() const { return settingBtn_.get(); }
  platform::Button* keyboardBtn() const { return keyboardBtn_.get(); }
  const platform::Layer* settingLayer() const { return settingLayer_.get(); }
  /// Button actions (public for owners that forward their own taps).
  void promotionBtnClicked();
  void btnEmojiClicked();
  void setBtnClicked();
  void settingButtonLongPress(platform::GestureRecognizer& recognizer);
  void keyBtnClicked();
  /// Does nothing; kept for owners that wire it.
  void teachBtnClicked() {}

  /// The grid layout, for views created with a type other than 1, 2, 3.
  KLCandidateViewFullLayout* fullLayout() const { return fullLayout_.get(); }

  // ---- Notifications -------------------------------------------------------------------

  void orientationChanged(const platform::Notification& notification);
  void leftRightChanged(const platform::Notification& notification);

  // ---- Platform overrides --------------------------------------------------------------

  void setFrame(const platform::Rect& frame) override;
  // The view answers as its own data source; the list's questions stay reachable too.
  using CollectionView::cellForItem;
  using CollectionView::numberOfItems;
  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            platform::IndexPath indexPath) override;
  void didSelectItem(platform::CollectionView& view, platform::IndexPath indexPath) override;
  /// Item sizes by type, mode and text.
  std::optional<platform::Size> sizeForItem(platform::CollectionView& view,
                                            platform::CollectionViewLayout& layout,
                                            platform::IndexPath indexPath) override;
  std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView&,
                                                      platform::CollectionViewLayout&,
                                                      int) override {
    return platform::EdgeInsets{};
  }
  std::optional<double> minimumLineSpacingForSection(platform::CollectionView&,
                                                     platform::CollectionViewLayout&,
                                                     int) override {
    return 0.0;
  }
  std::optional<double> minimumInteritemSpacingForSection(platform::CollectionView&,
                                                          platform::CollectionViewLayout&,
                                                          int) override {
    return 0.0;
  }

  /// The size of item `index` (the flow layout's question, answerable without a layout).
  platform::Size itemSize(int index) const;

 private:
  void buildFunctionButtons();
  void applyEmojiImages(bool normalLook);
  std::shared_ptr<platform::ImageView> backgroundImageView();
  void setBackgroundImage(platform::ImagePtr image);

  int type_;
  int functionType_ = 0;
  KLCandidateListRef candidates_;
  KLCandidateListType listType_ = KLCandidateListType::kWords;
  bool iPadHideFunctionButton_ = false;
  bool iPadIgnoreCandidateUpdate_ = false;
  bool inNineKeyPanel_ = false;
  bool landscape_ = false;
  platform::TrackedRef<KLCandidateCollectionViewDelegate> candidateDelegate_;
  std::shared_ptr<platform::Layer> topLayer_;

  std::shared_ptr<platform::Button> promotionBtn_;
  std::shared_ptr<platform::Button> btnEmoji_;
  std::shared_ptr<platform::Button> settingBtn_;
  std::shared_ptr<platform::Button> keyboardBtn_;
  std::shared_ptr<platform::Layer> settingLayer_;
  std::shared_ptr<KLCandidateViewFullLayout> fullLayout_;

  platform::ObserverToken orientationObserver_;
  platform::ObserverToken leftRightObserver_;
};

}  // namespace pavona
