/*
 * Turns the delete key's touches and swipe into delegate calls. Touch down deletes once and
 * schedules a one-shot hold timer. When it fires, delBegin deletes again and starts a repeating
 * timer. Lifting or cancelling the touch stops both timers. A left swipe asks for everything to be
 * deleted. isBegin_ marks the touch that showed the hint; the next touch down sees it and deletes
 * nothing, then clears it.
 */
#include "keyboard/host/KLDeleteBtn.h"

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KLKeyClick.h"
#include "keyboard/ui/KLSettings.h"

namespace pavona {
namespace {

// Both values are seconds.
constexpr double kHoldBeforeRepeat = 0.5;
constexpr double kRepeatInterval = 0.05;

void invalidate(std::shared_ptr<platform::Timer>& timer) {
  // Null or already-invalid timers are skipped, so stopping twice does nothing more.
  if (timer && timer->isValid()) timer->invalidate();
}

}  // namespace

KLDeleteBtn::KLDeleteBtn(platform::Rect frame)
    : platform::Button(platform::ButtonType::Custom, frame) {
  auto rm = KLResourceManager::sharedManager();
  setBackgroundImage(rm->buttonGrayBackground(), platform::ControlStateNormal);
  setBackgroundImage(rm->buttonWhiteBackground(), platform::ControlStateHighlighted);
  setImage(rm->deleteNormal(), platform::ControlStateNormal);
  setImage(rm->deleteHighlighted(), platform::ControlStateHighlighted);
  auto swipe = std::make_shared<platform::SwipeGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) {
        handleSwipes(static_cast<platform::SwipeGestureRecognizer&>(r));
      });
  swipe->setDirection(platform::SwipeLeft);
  swipe->setCancelsTouchesInView(true);
  addGestureRecognizer(swipe);
}

// Stopping here keeps either timer from calling back into a destroyed key.
KLDeleteBtn::~KLDeleteBtn() { stopTimers(); }

void KLDeleteBtn::touchesBegan(const platform::TouchSet& touches, const platform::Event& event) {
  platform::Button::touchesBegan(touches, event);
  playSound();
  // An empty touch set counts as a single tap.
  const int taps = touches.empty() ? 1 : touches.front()->tapCount();
  // Once the hint flag is saved, a triple tap deletes like any other touch.
  if (taps == 3 && !KLSettings::deleteHintShown()) {
    if (auto* d = delegate_.get()) d->threeTapAction();
    // The hint touch schedules no hold timer, so holding it never repeats.
    invalidate(delTimer_);
    isBegin_ = true;
    KLSettings::setDeleteHintShown();
    return;
  }
  wordDel();  // still sees the hint flag of the touch before
  isBegin_ = false;
  // A second finger restarts the hold instead of leaving a timer nobody stops.
  invalidate(delTimer_);
  delTimer_ = platform::Timer::scheduledTimer(this, kHoldBeforeRepeat, false,
                                              [this](platform::Timer&) { delBegin(); });
}

void KLDeleteBtn::touchesEnded(const platform::TouchSet& touches, const platform::Event& event) {
  platform::Button::touchesEnded(touches, event);
  stopTimers();
}

void KLDeleteBtn::touchesCancelled(const platform::TouchSet& touches,
                                   const platform::Event& event) {
  platform::Button::touchesCancelled(touches, event);
  stopTimers();
}

void KLDeleteBtn::wordDel() {
  if (!isBegin_) {
    if (auto* d = delegate_.get()) d->delAction();
  } else {
    invalidate(secDelTimer_);
  }
}

void KLDeleteBtn::delBegin() {
  wordDel();
  invalidate(secDelTimer_);
  // The repeat calls wordDel every 0.05 s until touchesEnded, touchesCancelled or the destructor
  // stops it.
  secDelTimer_ = platform::Timer::scheduledTimer(this, kRepeatInterval, true,
                                                 [this](platform::Timer&) { wordDel(); });
}

void KLDeleteBtn::playSound() { KLKeyClick::playSound(); }

void KLDeleteBtn::handleSwipes(platform::SwipeGestureRecognizer& recognizer) {
  if ((recognizer.direction() & platform::SwipeLeft) == 0) return;
  if (auto* d = delegate_.get()) d->delAllAction();
  // Stops a pending hold so a repeat does not start after the delete-all.
  invalidate(delTimer_);
}

void KLDeleteBtn::stopTimers() {
  invalidate(delTimer_);
  invalidate(secDelTimer_);
}

}  // namespace pavona
