// The keyboard's heights, its layout and the reaction to rotation.
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"
#include "platform/TouchDispatcher.h"

namespace pavona {
namespace {}  // namespace

// The screen classes go by the main screen's height as it is now, so a 667-point phone turned
// to landscape (375 high) takes the heights of the other phones.
double KeyboardViewController::phoneLowHeight(bool landscape) {
  if (isIphoneAppOnIpad()) return landscape ? 201 : 253;
  if (KLDeviceUtil::screenHeight(667)) return 280;
  if (KLDeviceUtil::screenHeight(736)) return 288;
  return landscape ? 201 : 253;
}

double KeyboardViewController::lowHeight(bool landscape, bool tabletRow) {
  if (tabletRow && !landscape && KLDeviceUtil::tabletIdiom())
    return KLDeviceUtil::isiPad() ? 264 : 297;
  return phoneLowHeight(landscape);
}

void KeyboardViewController::resetLayout() {
  if (!nineKeyboardView_ && !qwertyKeyboardView_ && !iPadKeyboardView_) return;
  const bool land = landscape();
  laidOutWidth_ = view().bounds().width();

  closeSettingView();
  setLayoutHeight();
  if (iPadKeyboardView_) {
    iPadKeyboardView_->resetFrame(land);
  } else {
    if (state_ == KLPanelState::kQwerty && qwertyKeyboardView_) {
      qwertyKeyboardView_->setCurrentLandscape(land);
      const auto mode = KLSettings::keyboardSwitch();
      if (mode == KLKeyboardSwitch::kEnglishFromNineKey ||
          mode == KLKeyboardSwitch::kEnglishFromQwerty) {
        qwertyKeyboardView_->initToEnglish();
      } else {
        qwertyKeyboardView_->initToChinese();
      }
    } else if (state_ == KLPanelState::kNineKey && nineKeyboardView_) {
      nineKeyboardView_->setLandscape(land);
    }
  }
  setOKButtonStyle();
}

void KeyboardViewController::setLayoutHeight() {
  if (iPadKeyboardView_) {
    // The tablet keeps one height in both orientations.
    double height = phoneLowHeight(false);
    if (KLDeviceUtil::tabletIdiom()) height = KLDeviceUtil::isiPad() ? 264 : 297;
    setKeyBoardViewHeight(height);
  } else {
    // One height for every panel: switching panels never moves the host's text.
    setKeyBoardViewHeight(lowHeight(landscape(), true));
  }
}

// The numeric panel keeps the keyboard's one height, opened or closed.
void KeyboardViewController::setNumberKeyBoardHigh() {
  setKeyBoardViewHeight(lowHeight(landscape(), true));
}

void KeyboardViewController::setNumberKeyBoardLow() {
  setKeyBoardViewHeight(lowHeight(landscape(), true));
}

void KeyboardViewController::setKeyBoardViewHeight(double height) {
  platform::View& root = view();
  if (root.frame().width() == 0) return;
  const double current = heightConstraint_ ? heightConstraint_->constant() : 0;
  if (current == height) return;
  if (heightConstraint_) {
    root.removeConstraint(heightConstraint_.get());
    heightConstraint_.reset();
  }
  platform::View::animate(0.15, [&] {
    auto constraint = platform::LayoutConstraint::make(
        viewPtr(), platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, nullptr,
        platform::LayoutAttribute::NotAnAttribute, 0, height);
    // Below required, so the system's own height for the keyboard can win while it settles.
    constraint->setPriority(999);
    heightConstraint_ = constraint;
    root.addConstraint(constraint);
  });
}

void KeyboardViewController::updateViewConstraints() {
  InputViewController::updateViewConstraints();
  if (laidOutWidth_ > 0 && view().bounds().width() != laidOutWidth_) resetLayout();
}

int KeyboardViewController::supportedInterfaceOrientations() {
  const bool land = landscape();
  if (land == lastOrientationIsLandscape_) return 30;
  lastOrientationIsLandscape_ = land;
  // A finger held through a turn lets go, as the phone lets go of it: a long press closes its
  // card and enters nothing, a held delete stops.
  platform::TouchDispatcher::cancelTouchesWithin(view());
  // One rule for what is open: lists the bar opened in place of candidates, the pop-ups and
  // the quick settings overlay close; the key panels, the composition with its strip or grid
  // and the expression panel are laid out anew at the new width. Each view does its part in
  // the one pass over the keyboard's tree. The keyboard takes its height for the orientation
  // now; what depends on the view's own new width follows once it has it (updateViewConstraints).
  closeSettingView();
  platform::View::propagateTraitChange(view());
  if (nineKeyboardView_ || qwertyKeyboardView_ || iPadKeyboardView_) setLayoutHeight();
  return 30;
}

void KeyboardViewController::textDidChange(platform::TextDocumentProxy* input) {
  if (!nextKeyboardButton_ || input == nullptr) return;
  const bool dark = input->keyboardAppearance() == platform::KeyboardAppearance::Dark;
  nextKeyboardButton_->setTitleColor(dark ? platform::Color::whiteColor()
                                          : platform::Color::black());
}

}  // namespace pavona
