#pragma once
// The one scrolling list of candidates every candidate surface reuses: the one-row strip
// above the keys (with its function buttons when there is nothing to choose), the nine-key
// and tablet columns, and the expanded grid. It shows the list its owner gives it, sizes
// items by their text and reports taps through KLCandidateCollectionViewDelegate. It knows
// nothing of searching. Main thread only.

#include <memory>
#include <optional>

#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLCandidateFunctionType.h"
#include "keyboard/candidates/KLCandidateLayoutType.h"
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

/// Notification names the candidate views listen to. The orientation one carries a bool
/// (true: landscape) as its object.
inline constexpr const char* kNotificationiPadLeftRightChanged =
    "kNotificationiPadLeftRightChanged";

class KLCandidateCollectionView : public platform::CollectionView,
                                  public platform::CollectionViewDataSource,
                                  public platform::CollectionViewDelegateFlowLayout {
 public:
  /// Views are shared: make them with create. A strip takes the row height, the columns
  /// their widths; the expanded types get the four-column grid layout.
  static std::shared_ptr<KLCandidateCollectionView> create(platform::Rect frame,
                                                           KLCandidateLayoutType type);
  KLCandidateCollectionView(platform::Rect frame, KLCandidateLayoutType type);
  ~KLCandidateCollectionView() override;
  /// The font of the candidates in a list of this type.
  static platform::Font cellFont(KLCandidateLayoutType type) {
    return platform::Font::named("HelveticaNeue-Light",
                                 type == KLCandidateLayoutType::kStrip ? 20 : 18);
  }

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

  KLCandidateLayoutType type() const { return type_; }
  /// Switches the layout; the frame's other edges stay (growing to grid height is the
  /// owner's work).
  void setType(KLCandidateLayoutType type);
  KLCandidateFunctionType functionType() const { return functionType_; }
  void setFunctionType(KLCandidateFunctionType functionType);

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
  /// Whether a one-row strip shows the first candidate too (its owner has no row of its own
  /// for it); false by default.
  bool showsFirstCandidate() const { return showsFirstCandidate_; }
  void setShowsFirstCandidate(bool shows) { showsFirstCandidate_ = shows; }

  /// Not owned: reads null once the delegate has gone.
  KLCandidateCollectionViewDelegate* candidateDelegate() const { return candidateDelegate_.get(); }
  void setCandidateDelegate(platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate) {
    candidateDelegate_ = std::move(delegate);
  }

  /// Last orientation a one-row strip heard.
  bool isLandscape() const { return landscape_; }

  /// An optional one-pixel line along the top edge that an owner may assign; shown for the
  /// main strips (roles kMainStrip, kTabletTopStrip, kTabletMainStrip) in a strip. The getter first
  /// fits it to the view's width.
  std::shared_ptr<platform::Layer> topLayer();
  void setTopLayer(std::shared_ptr<platform::Layer> layer);
  void resetTopLayer();

  /// The background rule: colour and image by type, screen, role, modes and tablet side.
  void resetBackgroundView();

  // ---- Function buttons (views created as a strip only) ---------------------------------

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

  /// The grid layout, for views created as the grid or the expanded strip.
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
  /// What a one-row strip whose whole list fits leaves empty before its end (its inset's
  /// edge), shared by its items: the cells reach the end instead of leaving a blank box there
  /// that reads as an empty cell. For a symbol list that does not fit, what the cells that
  /// fit whole leave, shared the same way; 0 for any other list that does not fit.
  double stripSpareShare() const;
  /// The items the list shows (the first candidate left out where its owner shows it large).
  int itemCount() const;

 private:
  void buildFunctionButtons();
  void applyEmojiImages(bool normalLook);
  std::shared_ptr<platform::ImageView> backgroundImageView();
  void setBackgroundImage(platform::ImagePtr image);

  KLCandidateLayoutType type_;
  KLCandidateFunctionType functionType_ = KLCandidateFunctionType::kNone;
  KLCandidateListRef candidates_;
  KLCandidateListType listType_ = KLCandidateListType::kWords;
  bool iPadHideFunctionButton_ = false;
  bool iPadIgnoreCandidateUpdate_ = false;
  bool inNineKeyPanel_ = false;
  bool showsFirstCandidate_ = false;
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
