/*
 * Turns touches into delete requests for the delegate. A tap calls selfClicked, and a press held
 * for kHoldDelay starts a repeating timer whose ticks make the same call until the gesture ends.
 * timer_ is shared by the gesture handler, the ticks and the destructor, and stopTimer alone ends
 * it.
 */
#include "keyboard/expressions/KLDeleteButton.h"

namespace pavona {

using namespace pavona::platform;

KLDeleteButton::KLDeleteButton() : Button(ButtonType::Custom, Rect{}) {
  addTarget(this, ControlEventTouchUpInside, [this](Control&, const Event*) { selfClicked(); });
  auto press = std::make_shared<LongPressGestureRecognizer>(this, [this](GestureRecognizer& r) {
    longPressEvent(static_cast<LongPressGestureRecognizer&>(r));
  });
  press->setMinimumPressDuration(kHoldDelay);
  addGestureRecognizer(press);
}

// Invalidates the timer, whose callback captures this, before the button goes.
KLDeleteButton::~KLDeleteButton() { stopTimer(); }

void KLDeleteButton::selfClicked() {
  if (auto d = delegate()) d->deleteButtonClicked();
}

void KLDeleteButton::longPressEvent(LongPressGestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    case GestureState::Began: {
      // Stopped first so a second Began never leaves an older timer ticking.
      stopTimer();
      timer_ =
          Timer::scheduledTimer(this, kRepeatInterval, true, [this](Timer&) { timerTicked(); });
      setSelected(true);
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed:
      stopTimer();
      setSelected(false);
      break;
    default:
      break;
  }
}

void KLDeleteButton::timerTicked() {
  if (auto d = delegate()) d->deleteButtonClicked();
}

void KLDeleteButton::stopTimer() {
  if (timer_ != nullptr) timer_->invalidate();
  timer_ = nullptr;
}

}  // namespace pavona
