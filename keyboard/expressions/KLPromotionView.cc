/*
 * Builds the promotion card: a title image, a framed image behind a tappable greeting label, and a
 * back button. instancePromotionView makes the parts, fills in their images and text, then lays
 * them out. The three top constraints are recorded, not solved. layoutSubviews reads their
 * constants to place the parts, so changeTopConstrain and setIsIphoneLandScape move the parts only
 * by changing those constants and asking for layout. Tapping the greeting sends its text to the
 * delegate for insertion, and the back button takes the card off its superview.
 */
#include "keyboard/expressions/KLPromotionView.h"

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLProductInfo.h"
#include "platform/Screen.h"

namespace pavona {

using namespace pavona::platform;

namespace {

constexpr double kWordWidth = 180;
constexpr double kWordHeight = 24;
constexpr double kFrameInset = 12;
constexpr double kLabelInset = 24;
constexpr double kFrameBottom = 6;
constexpr double kLabelBottom = 11;

}  // namespace

std::shared_ptr<KLPromotionView> KLPromotionView::instancePromotionView() {
  // buildParts must run only once the card is owned by a shared_ptr, because its first constraint
  // takes shared_from_this(), which the constructor could not yet do.
  auto card = std::make_shared<KLPromotionView>(Passkey{}, Rect{0, 0, 320, 258});
  card->buildParts();
  // This runs after buildParts because it sets images and text on the views made there.
  card->awakeFromNib();
  card->setNeedsLayout();
  card->layoutIfNeeded();
  return card;
}

// The card's parts, made in code; the three top spacings are constraint outlets whose
// constants the card changes by screen and orientation.
void KLPromotionView::buildParts() {
  setBackgroundColor(KLPalette::kPromotionBackground);
  setClipsToBounds(true);

  promotionWord_ = std::make_shared<ImageView>();
  promotionWord_->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(promotionWord_);
  promotioLabelImage_ = std::make_shared<ImageView>();
  addSubview(promotioLabelImage_);
  promotionLabel_ = std::make_shared<Label>();
  promotionLabel_->setNumberOfLines(0);
  promotionLabel_->setFont(Font::systemFont(12));
  promotionLabel_->setTextColor(KLPalette::kInk);
  promotionLabel_->setTextAlignment(TextAlignment::Center);
  addSubview(promotionLabel_);

  backButton_ = Button::create(ButtonType::Custom);
  backButton_->setTitle("‹ 返回");
  backButton_->setTitleColor(KLPalette::kSecondaryText);
  backButton_->setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
  backButton_->titleLabel().setFont(Font::systemFont(14));
  backButton_->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { backBtnClicked(); });
  addSubview(backButton_);

  using A = LayoutAttribute;
  // All three constants start at the portrait values that setIsIphoneLandScape(false) also sets.
  wordImageTop_ = LayoutConstraint::make(promotionWord_, A::Top, LayoutRelation::Equal,
                                         shared_from_this(), A::Top, 1, kWordImageTop);
  imageViewTop_ = LayoutConstraint::make(promotioLabelImage_, A::Top, LayoutRelation::Equal,
                                         promotionWord_, A::Bottom, 1, kImageViewTop);
  labelTop_ = LayoutConstraint::make(promotionLabel_, A::Top, LayoutRelation::Equal, promotionWord_,
                                     A::Bottom, 1, kLabelTop);
  addConstraint(wordImageTop_);
  addConstraint(imageViewTop_);
  addConstraint(labelTop_);
}

void KLPromotionView::awakeFromNib() {
  auto resources = KLResourceManager::sharedManager();
  promotionWord_->setImage(resources->promotionWordImage());
  promotioLabelImage_->setImage(resources->promotionLabelImage());

  promotionLabel_->setText(KLProductInfo::kPromotionGreeting);
  promotionLabel_->setAdjustsFontSizeToFitWidth(true);
  // The label is made interactive so that the tap recognizer added below receives touches.
  promotionLabel_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<TapGestureRecognizer>(
      this, [this](GestureRecognizer&) { promotionGestureAction(); });
  promotionLabel_->addGestureRecognizer(tap);

  changeTopConstrain();
}

void KLPromotionView::changeTopConstrain() {
  double height = Screen::main().bounds().height();
  // On screens 736 or 667 points high, the constants keep the values buildParts gave them. On any
  // other height, they are set to those same portrait values and a layout is requested.
  if (!nearlyEqual(height, 736) && !nearlyEqual(height, 667)) {
    wordImageTop_->setConstant(kWordImageTop);
    imageViewTop_->setConstant(kImageViewTop);
    labelTop_->setConstant(kLabelTop);
    setNeedsLayout();
  }
}

void KLPromotionView::setIsIphoneLandScape(bool landscape) {
  wordImageTop_->setConstant(landscape ? kLandWordImageTop : kWordImageTop);
  imageViewTop_->setConstant(landscape ? kLandImageViewTop : kImageViewTop);
  labelTop_->setConstant(landscape ? kLandLabelTop : kLabelTop);
  setNeedsLayout();
}

void KLPromotionView::traitCollectionDidChange() {
  // Landscape spacing applies only to a landscape phone. A tablet keeps the portrait spacing in
  // either orientation.
  setIsIphoneLandScape(KLDeviceUtil::isLandScape() && !KLDeviceUtil::tabletIdiom());
}

void KLPromotionView::promotionGestureAction() {
  if (auto d = delegate()) d->insertEmoji(promotionLabel_->text());
}

void KLPromotionView::backBtnClicked() {
  // Holding `self` keeps the card alive until the method returns, since removing it may drop the
  // superview's reference.
  auto self = shared_from_this();  // the superview may hold the last reference
  removeFromSuperview();
}

// Places the parts from the constraint constants (the kit records constraints; it does not
// solve them).
void KLPromotionView::layoutSubviews() {
  const double width = bounds().width();
  const double height = bounds().height();
  backButton_->setFrame({0, 0, 64, 32});
  const double wordY = wordImageTop_->constant();
  // The title image is centred, for example at x = (320 - 180) / 2 = 70 on a 320-wide card.
  promotionWord_->setFrame({(width - kWordWidth) / 2, wordY, kWordWidth, kWordHeight});
  const double wordBottom = wordY + kWordHeight;
  // For example, with a word top of 10 and an image gap of 8: wordBottom is 34, frameY is 42, and
  // the framed image is 296 x 210 on a 320 x 258 card.
  const double frameY = wordBottom + imageViewTop_->constant();
  promotioLabelImage_->setFrame(
      {kFrameInset, frameY, width - 2 * kFrameInset, height - kFrameBottom - frameY});
  // The label is measured from the title image's bottom, not from the framed image, so it lies
  // over the framed image and ends 11 points above the card's bottom.
  const double labelY = wordBottom + labelTop_->constant();
  promotionLabel_->setFrame(
      {kLabelInset, labelY, width - 2 * kLabelInset, height - kLabelBottom - labelY});
}

}  // namespace pavona
