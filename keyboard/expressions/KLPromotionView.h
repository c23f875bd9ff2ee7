#pragma once

#include <memory>

#include "keyboard/expressions/KLPromotionViewDelegate.h"
#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/LayoutConstraint.h"
#include "platform/View.h"

namespace pavona {

/// The promotion card the key panel lays over itself when the candidate bar's promotion
/// button is tapped: a headline picture, the greeting in a frame picture, and a back control.
/// A tap on the greeting inserts it through the delegate (every tap again); the back control
/// removes the card. Main thread only.
class KLPromotionView : public platform::View {
 public:
  /// Top spacings (headline, frame picture, greeting) in portrait and on small screens.
  static constexpr double kWordImageTop = 40, kImageViewTop = 35, kLabelTop = 40;
  /// The same in landscape on a phone.
  static constexpr double kLandWordImageTop = 10, kLandImageViewTop = 5, kLandLabelTop = 10;

  /// A new card, built and woken; the key panel sets its frame.
  static std::shared_ptr<KLPromotionView> instancePromotionView();

  KLPromotionViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLPromotionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// Applies the landscape (true) or portrait spacings. The value is not kept.
  void setIsIphoneLandScape(bool landscape);
  bool isIphoneLandScape() const { return false; }
  /// A turn: the card takes the spacings of a phone held the new way; whoever holds it gives
  /// it its new size.
  void traitCollectionDidChange() override;
  /// On screens neither 667 nor 736 points high, the portrait spacings.
  void changeTopConstrain();

  // Actions.
  void promotionGestureAction();
  void backBtnClicked();

  // Outlets.
  platform::Label& promotionLabel() { return *promotionLabel_; }
  platform::ImageView& promotioLabelImage() { return *promotioLabelImage_; }
  platform::ImageView& promotionWord() { return *promotionWord_; }
  platform::Button& backButton() { return *backButton_; }
  platform::LayoutConstraint& wordImageTop() { return *wordImageTop_; }
  platform::LayoutConstraint& imageViewTop() { return *imageViewTop_; }
  platform::LayoutConstraint& labelTop() { return *labelTop_; }

  void layoutSubviews() override;

 private:
  struct Passkey {};

 public:
  /// Use instancePromotionView: a card needs its parts and wiring.
  KLPromotionView(Passkey, platform::Rect frame) : View(frame) {}

 private:
  void buildParts();
  void awakeFromNib();

  platform::TrackedRef<KLPromotionViewDelegate> delegate_;
  std::shared_ptr<platform::Label> promotionLabel_;
  std::shared_ptr<platform::ImageView> promotioLabelImage_;
  std::shared_ptr<platform::ImageView> promotionWord_;
  std::shared_ptr<platform::Button> backButton_;
  platform::LayoutConstraintPtr wordImageTop_;
  platform::LayoutConstraintPtr imageViewTop_;
  platform::LayoutConstraintPtr labelTop_;
};

}  // namespace pavona
