// The long press on a key, the same flow on every panel: the pop-up of alternates opens over
// the panel, follows the finger and enters what is selected when the finger lifts.
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/KLLongPressView.h"
#include "platform/GestureRecognizer.h"

namespace pavona {

void KLKeyboardBaseView::addLongPress(platform::Button& key, double seconds) {
  auto press = std::make_shared<platform::LongPressGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) { longPressEvent(r); });
  press->setMinimumPressDuration(seconds);
  key.addGestureRecognizer(press);
}

KLKeyboardBaseView::LongPressRole KLKeyboardBaseView::longPressRole(
    const platform::Button& key) const {
  const KLKeyRow* row = keyRow(key);
  if (!row) return LongPressRole::kNone;
  switch (row->hold) {
    case KLKeyHold::kPopUp:
      return LongPressRole::kPopUp;
    case KLKeyHold::kLock:
      return LongPressRole::kHold;
    case KLKeyHold::kNone:
      break;
  }
  return LongPressRole::kNone;
}

void KLKeyboardBaseView::longPressEvent(platform::GestureRecognizer& recognizer) {
  auto* key = dynamic_cast<platform::Button*>(recognizer.view());
  if (!key) return;
  const auto state = recognizer.state();
  switch (longPressRole(*key)) {
    case LongPressRole::kNone:
      return;
    case LongPressRole::kTap:
      if (state == platform::GestureState::Ended) longPressTap(*key);
      return;
    case LongPressRole::kHold:
      if (const KLKeyRow* row = keyRow(*key)) keyHeld(*row, recognizer);
      return;
    case LongPressRole::kPopUp:
      break;
  }
  // While one key's pop-up is open, the other keys' presses are ignored.
  if (longPressButtonTag_ != 0 && longPressButtonTag_ != key->tag()) return;
  longPressButtonTag_ = key->tag();
  switch (state) {
    case platform::GestureState::Began:
      if (longPressView_) longPressView_->dismiss();
      longPressView_ = newLongPressView();
      if (!longPressView_) {
        longPressButtonTag_ = 0;
        return;
      }
      addSubview(longPressView_);
      longPressView_->setOwnerButton(
          std::static_pointer_cast<platform::Button>(key->shared_from_this()));
      break;
    case platform::GestureState::Changed:
      if (longPressView_) longPressView_->setGesturePoint(recognizer.locationInView(this));
      break;
    case platform::GestureState::Ended:
      finishLongPress(true);
      break;
    case platform::GestureState::Cancelled:
    case platform::GestureState::Failed:
      // A press the system took away enters nothing and leaves no pop-up behind.
      finishLongPress(false);
      break;
    default:
      break;
  }
}

void KLKeyboardBaseView::finishLongPress(bool enterSelection) {
  if (longPressView_) {
    // An empty selection (the finger off every letter) enters nothing.
    const std::string word = longPressView_->selectedWord();
    if (enterSelection && !word.empty()) {
      if (auto* d = delegate()) d->twentySixKeyBoardClicked(word);
    }
    longPressView_->dismiss();
    longPressView_ = nullptr;
  }
  longPressButtonTag_ = 0;
}

}  // namespace pavona
