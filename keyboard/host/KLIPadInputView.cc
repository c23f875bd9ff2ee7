/*
 * Places one key panel and the selection strip side by side on a tablet. build creates both key
 * panels and the strip through their lazy accessors, lays out the current panel, and picks
 * nine-key or QWERTY from the settings through setState. setState ends composition on the panel
 * being left, keeps only the shown panel as a subview, and points the strip at it. placeViews then
 * positions the panels and the strip for the candidates-on-right setting. Panel creation, layout
 * and QWERTY language steps are left to the factory.
 */
#include "keyboard/host/KLIPadInputView.h"

#include <algorithm>
#include <cmath>

#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Screen.h"

namespace pavona {

using platform::Color;
using platform::Rect;

double KLIPadInputView::keyPanelWidth() {
  const Rect frame = platform::Screen::main().applicationFrame();
  // The mini is checked before the generic iPad test. Example: a phone app on an iPad with a 1024
  // × 768 application frame gets 568.
  if (KLDeviceUtil::isiPadMini()) return 360;
  if (KLDeviceUtil::isiPad()) return 320;
  if (KLSizeUtil::isIphoneAppOnIpad()) return frame.width() > frame.height() ? 568 : 320;
  return frame.width();
}

bool KLIPadInputView::isLandScape() {
  const Rect bounds = platform::Screen::main().bounds();
  // Rounding first means a square screen, or one that is only fractionally taller, counts as
  // landscape. Example: 767.6 × 768 rounds to 768 × 768, which is landscape.
  return std::round(bounds.width()) >= std::round(bounds.height());
}

std::shared_ptr<KLIPadInputView> KLIPadInputView::create(
    Rect frame, platform::TrackedRef<KLIPadKeyboardDelegate> delegate,
    std::shared_ptr<KLIPadPanelFactory> factory, int option) {
  return std::make_shared<KLIPadInputView>(frame, std::move(delegate), std::move(factory), option);
}

KLIPadInputView::KLIPadInputView(Rect frame, platform::TrackedRef<KLIPadKeyboardDelegate> delegate,
                                 std::shared_ptr<KLIPadPanelFactory> factory, int option)
    : View(frame),
      delegate_(std::move(delegate)),
      factory_(factory ? std::move(factory) : KLIPadPanelFactory::standard()),
      option_(option) {
  // The constructor builds everything at once, so the factory and delegate must be usable here.
  build();
}

KLIPadInputView::~KLIPadInputView() = default;

void KLIPadInputView::build() {
  setBackgroundColor(Color::clear());
  addSubview(nineKeyboardView());
  addSubview(qwertyKeyboardView());
  addSubview(selectView());
  // state_ is still kNone here, so the QWERTY branch lays out the QWERTY panel, whichever panel
  // setState then shows.
  layOutCurrentPanel();
  setBackgroundColor(KLPalette::kPanelBackground);
  setOpaque(true);

  const KLKeyboardSwitch keyboardSwitch = KLSettings::keyboardSwitch();
  if (keyboardSwitch == KLKeyboardSwitch::kNineKey) {
    setState(KLIPadState::kNineKey);
  } else {
    setState(KLIPadState::kQwerty);
    // Only QWERTY needs an initial language step. The Chinese step in setState also runs when the
    // setting asks for Chinese.
    factory_->qwertyStep(*qwertyKeyboardView(),
                         keyboardSwitch == KLKeyboardSwitch::kQwertyChinese
                             ? KLIPadPanelFactory::QwertyStep::kInitToChinese
                             : KLIPadPanelFactory::QwertyStep::kInitToEnglish);
  }
}

// ---- Parts ----------------------------------------------------------------------------------

std::shared_ptr<KLKeyboardBaseView> KLIPadInputView::makeKeyPanel(bool nineKey) {
  const double w = bounds().width();
  const double p = keyPanelWidth();
  // Example: bounds width 1024 and panel width 320 with the strip on the left give x = 700.
  // placeViews then moves the panel flush to the edge.
  const Rect frame{KLSettings::candidatesOnRight() ? 0 : w - p - kGap, 0, p, keyboardHeight()};
  auto panel = nineKey ? factory_->makeNineKeyPanel(frame) : factory_->makeQwertyPanel(frame);
  // The delegate is handed over at creation. setDelegate updates panels that already exist.
  panel->setDelegate(delegate_);
  panel->setSelectView(selectView());
  return panel;
}

const std::shared_ptr<KLKeyboardBaseView>& KLIPadInputView::nineKeyboardView() {
  if (!nineKeyboardView_) nineKeyboardView_ = makeKeyPanel(true);
  return nineKeyboardView_;
}

const std::shared_ptr<KLKeyboardBaseView>& KLIPadInputView::qwertyKeyboardView() {
  if (!qwertyKeyboardView_) qwertyKeyboardView_ = makeKeyPanel(false);
  return qwertyKeyboardView_;
}

const std::shared_ptr<KLIPadSelectionView>& KLIPadInputView::selectView() {
  if (!selectView_) {
    const double w = bounds().width();
    const double p = keyPanelWidth();
    const double h = keyboardHeight();
    Rect frame{0, 0, p, h};
    if (KLSettings::candidatesOnRight()) {
      frame.origin.x = w - p - kGap;  // setState and resetFrame move and widen it
    } else if (option_ == 0) {
      // With option 0 and the strip on the left, the strip takes the leftover width. With option 1
      // it keeps the key panel's width.
      frame.size.width = stripWidth();
    }
    selectView_ = KLIPadSelectionView::create(frame, option_);
  }
  return selectView_;
}

KLNineKeyBoardView* KLIPadInputView::nineKeyPanel() {
  // A factory panel of another class makes the cast return null.
  return dynamic_cast<KLNineKeyBoardView*>(nineKeyboardView().get());
}

KL26KeyBoardView* KLIPadInputView::qwertyPanel() {
  return dynamic_cast<KL26KeyBoardView*>(qwertyKeyboardView().get());
}

// ---- State ----------------------------------------------------------------------------------

double KLIPadInputView::stripWidth() const {
  // A tablet of no known kind takes the whole width for its key panel: no room is left.
  return std::max(0.0, bounds().width() - keyPanelWidth() - kGap);
}

void KLIPadInputView::setState(KLIPadState state) {
  // Leaving kNone ends no composition, since no panel was shown yet.
  if (state != state_) {
    if (state_ == KLIPadState::kNineKey) {
      if (nineKeyboardView_) nineKeyboardView_->endComposition();
    } else if (state_ != KLIPadState::kNone && qwertyKeyboardView_) {
      qwertyKeyboardView_->endComposition();
    }
    state_ = state;
    std::shared_ptr<KLKeyboardBaseView> current;
    if (state == KLIPadState::kNineKey) {
      // The other panel is removed first, so only the shown panel is a subview.
      if (qwertyKeyboardView()->superview()) qwertyKeyboardView()->removeFromSuperview();
      addSubview(nineKeyboardView());
      // Refreshed each time the nine-key panel is shown. The QWERTY branch leaves it unchanged.
      okButton_ = factory_->nineKeyOkButton(*nineKeyboardView());
      current = nineKeyboardView();
    } else {
      if (nineKeyboardView()->superview()) nineKeyboardView()->removeFromSuperview();
      addSubview(qwertyKeyboardView());
      // The Chinese step runs on every switch to QWERTY while the setting asks for Chinese.
      if (KLSettings::qwertyChinese())
        factory_->qwertyStep(*qwertyKeyboardView(),
                             KLIPadPanelFactory::QwertyStep::kSwitchToChinese);
      current = qwertyKeyboardView();
    }
    selectView()->setCurrentKeyboardView(current);
    // The strip must point at the new panel before that panel refreshes it.
    current->refreshSelectView();
  }
  placeViews();
}

void KLIPadInputView::placeViews() {
  const double p = keyPanelWidth();
  const bool stripOnRight = KLSettings::candidatesOnRight();
  // The panels sit flush against one edge with no gap. Example: width 1024, panel 320, strip on
  // the left puts the panels at 704 and the strip at 0.
  const double panelX = stripOnRight ? 0 : bounds().width() - p;
  // Both panels move, shown or not, keeping their size, so a later switch needs no new layout.
  for (const auto* panel : {&nineKeyboardView(), &qwertyKeyboardView()}) {
    Rect f = (*panel)->frame();
    f.origin.x = panelX;
    (*panel)->setFrame(f);
  }
  Rect f = selectView()->frame();
  f.origin.x = stripOnRight ? p + kGap : 0;
  selectView()->setFrame(f);
}

void KLIPadInputView::layOutCurrentPanel() {
  // kNone counts as QWERTY here.
  if (state_ == KLIPadState::kNineKey) {
    factory_->setNineKeyLandscape(*nineKeyboardView(), isLandScape());
  } else {
    factory_->resetQwertyLayout(*qwertyKeyboardView(), isLandScape());
  }
}

void KLIPadInputView::resetFrame(bool /*landscape*/) {
  Rect f = frame();
  // As wide as the keyboard's input view.
  f.size.width = KLSizeUtil::currentInputViewWidth();
  // The view is widened first, so stripWidth below reads the new bounds.
  setFrame(f);
  layOutCurrentPanel();
  Rect strip = selectView()->frame();
  strip.size.width = stripWidth();
  selectView()->setFrame(strip);
  // The state is unchanged, so this only places the views again. The strip's own resetFrame runs
  // last, after its frame and position are final.
  setState(state_);
  selectView()->resetFrame();
}

void KLIPadInputView::traitCollectionDidChange() {
  // The lists close before the panel is laid out at the new width; the key panels, reached by
  // the pass next, leave their layout to this one.
  if (nineKeyboardView_) nineKeyboardView_->closeOpenLists();
  if (qwertyKeyboardView_) qwertyKeyboardView_->closeOpenLists();
  resetFrame(isLandScape());
}

void KLIPadInputView::setDelegate(platform::TrackedRef<KLIPadKeyboardDelegate> delegate) {
  delegate_ = std::move(delegate);
  // Both key panels commit through it: without this a later delegate would never hear them.
  if (nineKeyboardView_) nineKeyboardView_->setDelegate(delegate_);
  if (qwertyKeyboardView_) qwertyKeyboardView_->setDelegate(delegate_);
}

void KLIPadInputView::setOkButtonTitle(const std::string& title) {
  // Either panel is created here if it does not exist yet, so both carry the title.
  nineKeyboardView()->setOkButtonTitle(title);
  qwertyKeyboardView()->setOkButtonTitle(title);
}

void KLIPadInputView::qwertyToEnglish() {
  // The two steps run in this order: the switch to English, then the nine-key English state.
  factory_->qwertyStep(*qwertyKeyboardView(), KLIPadPanelFactory::QwertyStep::kSwitchToEng);
  factory_->qwertyStep(*qwertyKeyboardView(),
                       KLIPadPanelFactory::QwertyStep::kGoToNineEnglishState);
}

}  // namespace pavona
