// The candidate bar's members, their creation frames and the per-device relayout.
#include <memory>

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/GestureRecognizer.h"
#include "platform/Screen.h"

namespace pavona {

using namespace pavona::platform;
namespace UV = UIViewAdditions;

namespace {

std::shared_ptr<Button> customButton(Rect frame) {
  return Button::create(ButtonType::Custom, frame);
}

Size imageSize(const ImagePtr& image) { return image ? image->size() : Size{}; }

}  // namespace

// Made on the first call at the bar's top edge, one row high; every later call returns the same
// view. Paging is on and both scroll indicators are off, with the bar as its scroll delegate.
// setFrame treats this view's existence as the sign that the members have been made.
ScrollView& KLCandidateView::wordLishView() {
  if (!wordLishView_) {
    wordLishView_ = std::make_shared<ScrollView>(Rect{0, 0, barWidth(), rowHeight()});
    wordLishView_->setBackgroundColor(Color::clear());
    wordLishView_->setPagingEnabled(true);
    wordLishView_->setShowsHorizontalScrollIndicator(false);
    wordLishView_->setShowsVerticalScrollIndicator(false);
    wordLishView_->setDelegate(this);
    addSubview(wordLishView_);
  }
  return *wordLishView_;
}

// Each member is made only if absent, so a second call only re-places the lower row. The lower row
// is fetched first because the first-candidate pieces are added into it. The strip spans W − R and
// the expand key the last R points: with W 320 and R 40, the strip covers 0 to 280 and the key 280
// to 320.
void KLCandidateView::initCandidateViews() {
  const double W = barWidth(), R = rowHeight();
  const bool pad = KLDeviceUtil::tabletIdiom();
  auto* rm = KLResourceManager::sharedManager().get();
  ScrollView& lower = wordLishView();
  if (!collectView_) {
    collectView_ =
        KLCandidateCollectionView::create({0, 0, W - R, R}, KLCandidateLayoutType::kStrip);
    collectView_->setCandidateDelegate(this);
    collectView_->setType(KLCandidateLayoutType::kStrip);
    collectView_->setFunctionType(pad ? KLCandidateFunctionType::kTabletMainStrip
                                      : KLCandidateFunctionType::kMainStrip);
    // A phone bar has no first-candidate row: its strip holds the first word too.
    collectView_->setShowsFirstCandidate(!pad);
    collectView_->layer().borderWidth = KLCandidateMetrics::onePixel();
    collectView_->layer().borderColor = KLPalette::kPanelBackground;
    collectView_->setBackgroundColor(Color::clear());
    if (auto back = collectView_->backgroundView()) back->setHidden(true);
    collectView_->resetBackgroundView();
    addSubview(collectView_);
  }
  if (!pushBtn_) {
    pushBtn_ = KLExpandButton::create({W - R, 0, R, R});
    pushBtn_->setQwertyExpandButton(true);
    pushBtn_->setImage(rm->candidateExpandImage());
    if (pad) {
      pushBtn_->setBackgroundImage(rm->expandButtonBackgroundPlus());
    } else {
      pushBtn_->setBackgroundColor(Color::whiteColor());
      pushBtn_->layer().borderWidth = KLCandidateMetrics::onePixel();
      pushBtn_->layer().borderColor = KLPalette::kHairline;
    }
    pushBtn_->addTarget(this, ControlEventTouchUpInside,
                        [this](Control&, const Event*) { pushClicked(); });
    addSubview(pushBtn_);
  }
  if (!fistBackView_) {
    // The white backing is made as tall as the application frame rather than one row; setFrame
    // later resizes it on a tablet only.
    fistBackView_ =
        std::make_shared<View>(Rect{0, 0, W, Screen::main().applicationFrame().height()});
    fistBackView_->setBackgroundColor(Color::whiteColor());
    lower.addSubview(fistBackView_);
  }
  if (!firstTextLabel_) {
    // The first word is centred with 80 points kept free on each side: at W 320 the label is 160
    // wide, from x 80 to 240, and its font shrinks to fit that width.
    firstTextLabel_ = std::make_shared<KLLabel>(Rect{80, 0, W - 160, R});
    firstTextLabel_->setFont(firstWordFont());
    firstTextLabel_->setTextColor(Color::black());
    firstTextLabel_->setAdjustsFontSizeToFitWidth(true);
    firstTextLabel_->setTextAlignment(TextAlignment::Center);
    lower.addSubview(firstTextLabel_);
  }
  if (!smallInputLogoView_) {
    auto logo = Image::named("Candidate_logo");
    const Size size = imageSize(logo);
    // The logo sits 6 points in from the right edge and 24 down; setFrame places it again the same
    // way, from its current image, when the width changes.
    smallInputLogoView_ =
        std::make_shared<ImageView>(Rect{W - size.width - 6, 24, size.width, size.height});
    smallInputLogoView_->setImage(logo);
    lower.addSubview(smallInputLogoView_);
  }
  if (!titleButton_) {
    // The whole row is one clear button: touch down calls wordBtnClickedDown and touch up inside
    // calls wordBtnClicked.
    titleButton_ = customButton({0, 0, W, R});
    titleButton_->setBackgroundColor(Color::clear());
    if (!pad) {
      titleButton_->layer().borderWidth = KLCandidateMetrics::onePixel();
      titleButton_->layer().borderColor = KLPalette::kPanelBackground;
    }
    titleButton_->addTarget(this, ControlEventTouchUpInside,
                            [this](Control&, const Event*) { wordBtnClicked(); });
    titleButton_->addTarget(this, ControlEventTouchDown,
                            [this](Control&, const Event*) { wordBtnClickedDown(); });
    lower.addSubview(titleButton_);
  }
  // The lower row is reset to one row at the top even when every member already existed.
  lower.setFrame({0, 0, W, R});
}

// Hides or shows the four pieces of the first-candidate row; any not yet made are skipped.
void KLCandidateView::setCandidateButtonHidde(bool hidden) {
  for (View* v :
       {static_cast<View*>(smallInputLogoView_.get()), fistBackView_.get(),
        static_cast<View*>(titleButton_.get()), static_cast<View*>(firstTextLabel_.get())}) {
    if (v) v->setHidden(hidden);
  }
}

// Hides or shows the function row: its five keys and its two hairline layers, skipping any not yet
// made.
void KLCandidateView::setFunctionButtonHidden(bool hidden) {
  for (Button* b : {bigLogoBtn_.get(), keyboardBtn_.get(), settingBtn_.get(), btnEmoji_.get(),
                    promotionBtn_.get()}) {
    if (b) b->setHidden(hidden);
  }
  if (separatorLine_) separatorLine_->hidden = hidden;
  if (settingLayer_) settingLayer_->hidden = hidden;
}

// The row height h is read from the lower row's current frame, so the first frames centre on that
// height. The logo is made once and is added again only when it is not in the lower row.
void KLCandidateView::setThreeBtn() {
  ScrollView& lower = wordLishView();
  const double W = barWidth(), R = rowHeight();
  const double h = lower.frame().height();
  auto* rm = KLResourceManager::sharedManager().get();
  if (!bigLogoBtn_) {
    auto logo = Image::named("share_logo");
    const Size size = imageSize(logo);
    bigLogoBtn_ = customButton({15, (h - size.height) / 2, size.width, size.height});
    bigLogoBtn_->setImage(logo, ControlStateNormal);
    bigLogoBtn_->setBackgroundColor(Color::clear());
    bigLogoBtn_->addTarget(this, ControlEventTouchUpInside,
                           [this](Control&, const Event*) { shareBtnClicked(); });
  }
  if (bigLogoBtn_->superview() != &lower) lower.addSubview(bigLogoBtn_);
  // The keys on the right of the row: made once, here at their first frames (resetSettingBtn
  // places them for the device afterwards).
  struct FunctionKey {
    // A pointer to the member that holds the key, so one table can create all four keys into their
    // own fields.
    std::shared_ptr<Button> KLCandidateView::*button;
    double fromRight;                         // left edge, measured from the bar's right edge
    bool centred;                             // the image centred; otherwise on a clear background
    ImagePtr (KLResourceManager::*normal)();  // null: the key chooses its own images
    ImagePtr (KLResourceManager::*pressed)();
    void (KLCandidateView::*action)();
    void (KLCandidateView::*finish)();  // what else the key needs, if anything
  };
  // These are first frames only, overwritten by resetSettingBtn. At W 320 they put settings at x
  // 196, emoji at 178, promotion at 160 and dismiss at 280, each 40 wide.
  static const FunctionKey kFunctionKeys[] = {
      {&KLCandidateView::settingBtn_, 124, true, &KLResourceManager::settingImage,
       &KLResourceManager::settingImagePressed, &KLCandidateView::setBtnClicked,
       &KLCandidateView::finishSettingBtn},
      {&KLCandidateView::promotionBtn_, 160, true, &KLResourceManager::promotionIcon,
       &KLResourceManager::promotionDownIcon, &KLCandidateView::promotionBtnClick, nullptr},
      {&KLCandidateView::btnEmoji_, 142, false, nullptr, nullptr, &KLCandidateView::btnEmojiClicked,
       &KLCandidateView::setEmojiButtonImages},
      {&KLCandidateView::keyboardBtn_, 40, false, &KLResourceManager::dismissKeyboardImage,
       &KLResourceManager::dismissKeyboardImagePressed, &KLCandidateView::keyBtnClicked, nullptr},
  };
  for (const FunctionKey& key : kFunctionKeys) {
    std::shared_ptr<Button>& button = this->*key.button;
    // A key that already exists is left untouched, so repeated calls never add a second target.
    if (button) continue;
    button = customButton({W - key.fromRight, 0, 40, R});
    if (key.centred)
      button->setContentMode(ContentMode::Center);
    else
      button->setBackgroundColor(Color::clear());
    if (key.normal) {
      button->setImage((rm->*key.normal)(), ControlStateNormal);
      // The pressed image is fetched only when the entry has a normal one; both are set together.
      button->setImage((rm->*key.pressed)(), ControlStateHighlighted);
    }
    button->addTarget(this, ControlEventTouchUpInside,
                      [this, action = key.action](Control&, const Event*) { (this->*action)(); });
    // Runs after the images and target are set, so finishSettingBtn adds its selected image and
    // long press to a key that is already complete.
    if (key.finish) (this->*key.finish)();
  }
  if (!settingLayer_) {
    settingLayer_ = std::make_shared<Layer>();
    settingLayer_->backgroundColor = KLPalette::kHairline;
  }
  if (settingLayer_->superlayer() != &lower.layer()) lower.layer().addSublayer(settingLayer_);
  // Each key is added only when it is not already in the lower row, so repeated calls do not move
  // it.
  for (const auto& b : {settingBtn_, btnEmoji_, promotionBtn_}) {
    if (b->superview() != &lower) lower.addSubview(b);
  }
  if (!separatorLine_) {
    separatorLine_ = std::make_shared<Layer>();
    // The rule stands at x 130, 25 points tall and centred on h: with h 40 it starts at y 7.5.
    separatorLine_->frame = {130, h / 2 - 12.5, KLCandidateMetrics::onePixel(), 25};
    separatorLine_->backgroundColor = KLPalette::kSeparator;
  }
  if (separatorLine_->superlayer() != &lower.layer()) lower.layer().addSublayer(separatorLine_);
  if (keyboardBtn_->superview() != &lower) lower.addSubview(keyboardBtn_);

  // Then the strip state is put away: strip, expand key and first-candidate pieces are hidden, the
  // function row is shown, and the right-hand keys are placed for the device.
  if (collectView_) collectView_->setHidden(true);
  if (pushBtn_) pushBtn_->setHidden(true);
  if (fistBackView_) {
    fistBackView_->setHidden(true);
    fistBackView_->setBackgroundColor(Color::whiteColor());
  }
  if (firstTextLabel_) firstTextLabel_->setTextColor(Color::black());
  setCandidateButtonHidde(true);
  setFunctionButtonHidden(false);
  resetSettingBtn();
}

// Called only from the key table, right after the settings key is made, so settingBtn_ is already
// set.
void KLCandidateView::finishSettingBtn() {
  settingBtn_->setImage(KLResourceManager::sharedManager()->settingImagePressed(),
                        ControlStateSelected);
  settingBtn_->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(
      this, [this](GestureRecognizer& r) { settingButtonLongPress(r); }));
}

// Returns at once until setThreeBtn has made all four keys and the settings rule. The keys are
// chained right to left from the bar's own width B: dismiss sits m from the edge, the rule m left
// of dismiss, then settings, emoji and promotion each g left of the one after. With B 414,
// screenHeight(736) true (g 12, m 7) and 40-wide keys: dismiss at 367, rule at 360, settings at
// 308, emoji at 256, promotion at 204.
void KLCandidateView::resetSettingBtn() {
  if (!keyboardBtn_ || !settingBtn_ || !btnEmoji_ || !promotionBtn_ || !settingLayer_) return;
  const bool big = KLDeviceUtil::screenHeight(736);
  const double g = big ? 12 : 8, m = big ? 7 : 3;
  const double B = frame().width();
  const double h = wordLishView().frame().height();
  // The row's height follows the bar's (a turn, or the panel English came from, changes it):
  // the keys fill it and the logo and the rule stay centred in it.
  for (const auto& b : {keyboardBtn_, settingBtn_, btnEmoji_, promotionBtn_}) {
    UV::setTop(*b, 0);
    UV::setHeight(*b, h);
  }
  if (bigLogoBtn_) UV::setTop(*bigLogoBtn_, (h - bigLogoBtn_->frame().height()) / 2);
  if (separatorLine_) separatorLine_->frame.origin.y = h / 2 - 12.5;
  UV::setLeft(*keyboardBtn_, B - keyboardBtn_->frame().width() - m);
  settingLayer_->frame = {keyboardBtn_->frame().origin.x - m, h / 2 - 12.5,
                          KLCandidateMetrics::onePixel(), 25};
  UV::setLeft(*settingBtn_, settingLayer_->frame.origin.x - settingBtn_->frame().width() - g);
  UV::setWidth(*settingBtn_, 40);
  UV::setLeft(*btnEmoji_, settingBtn_->frame().origin.x - btnEmoji_->frame().width() - g);
  UV::setLeft(*promotionBtn_, btnEmoji_->frame().origin.x - promotionBtn_->frame().width() - g);
}

void KLCandidateView::setFrame(const Rect& rect) {
  ImageView::setFrame(rect);
  // Members are made after the first frame is applied; nothing to lay out before that.
  if (!wordLishView_) return;
  const bool pad = KLDeviceUtil::tabletIdiom();
  if (pad) {
    layer().borderWidth = 0;
    layer().borderColor = Color::clear();
  } else {
    layer().borderWidth = KLCandidateMetrics::onePixel();
    layer().borderColor = KLPalette::kHairline;
  }
  const double W = barWidth(), R = rowHeight();
  const bool gridOpen = collectView_ && collectView_->type() == KLCandidateLayoutType::kGrid;
  // A tablet takes the candidate layout for a frame at least 50 high or an open grid; a phone
  // takes it while showing words or an open grid. A tablet frame 40 high with the grid closed
  // therefore gets the function row.
  const bool candidateLayout = pad ? (rect.height() >= 50 || gridOpen) : (showsWords() || gridOpen);
  // A phone bar's function row gives its place to the words and the grid.
  if (!pad) wordLishView_->setHidden(candidateLayout);
  if (!candidateLayout) {
    // The function row is built before the lower row is sized. resetSettingBtn then runs once more
    // so the keys fill the final height.
    setThreeBtn();
    wordLishView_->setFrame({0, 0, W, R});
    resetSettingBtn();
  } else {
    wordLishView_->setFrame({0, 0, W, R});
    if (!pad && !gridOpen && collectView_)
      collectView_->setFrame({0, stripTop(), W, R - stripTop()});
    if (pad && fistBackView_) {
      fistBackView_->setFrame({0, 0, rect.width(), wordLishView_->frame().height()});
    }
    // The strip is widened to the full bar width W here, even though it was created W − R wide.
    if (collectView_) UV::setWidth(*collectView_, W);
    if (pushBtn_) pushBtn_->setFrame({W - R, 0, R, R});
    if (smallInputLogoView_) {
      const Size size = imageSize(smallInputLogoView_->image());
      smallInputLogoView_->setFrame({W - size.width - 6, 24, size.width, size.height});
    }
    if (titleButton_) titleButton_->setFrame({0, 0, W, R});
    if (firstTextLabel_) firstTextLabel_->setFrame({80, 0, W - 160, R});
    // Reloads the strip once its frames are final, so its cells are laid out for the new width.
    if (collectView_) collectView_->reloadData();
    resetSettingBtn();
  }
  // A mode's one-row list keeps its key where the strip state put it, and ends there.
  if (pushBtn_ && collectView_ && collectView_->inMode() && !gridOpen) {
    UV::setRight(*pushBtn_, bounds().width());
    fitListToKey();
  }
  if (redBackLine_) {
    // A one-point line along the bar's bottom edge, brought to the front so that subviews added
    // later do not cover it.
    redBackLine_->setFrame({0, bounds().height() - 1, W, 1});
    bringSubviewToFront(redBackLine_.get());
  }
}

}  // namespace pavona
