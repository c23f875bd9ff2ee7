// Holding a letter key: the pop-up with the letter in both cases while nothing is composed, or
// the letter typed as a tap while composing.
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"

namespace pavona {

void KL26KeyBoardView::longPressEvent(platform::GestureRecognizer& recognizer) {
  auto* key = dynamic_cast<platform::Button*>(recognizer.view());
  if (!key) return;
  const auto state = recognizer.state();
  if (!composition_.empty()) {
    if (state == platform::GestureState::Ended) buttonClicked(*key);
    return;
  }
  // While one key's pop-up is open, the other keys' presses are ignored.
  if (longPressButtonTag_ != 0 && longPressButtonTag_ != key->tag()) return;
  longPressButtonTag_ = key->tag();
  switch (state) {
    case platform::GestureState::Began: {
      removeBubbleView();
      if (longPressView_) longPressView_->removeFromSuperview();
      longPressView_ = std::make_shared<KLLongPressViewForQWERT>(bounds());
      addSubview(longPressView_);
      longPressView_->setOwnerButton(
          std::dynamic_pointer_cast<platform::Button>(key->shared_from_this()));
      break;
    }
    case platform::GestureState::Changed:
      if (longPressView_) longPressView_->setGesturePoint(recognizer.locationInView(this));
      break;
    case platform::GestureState::Ended: {
      const std::string word = longPressView_ ? longPressView_->selectedWord() : std::string();
      commit(word);
      if (longPressView_) longPressView_->removeFromSuperview();
      longPressView_.reset();
      longPressButtonTag_ = 0;
      break;
    }
    case platform::GestureState::Cancelled:
    case platform::GestureState::Failed:
      // A press the system took away commits nothing and leaves no pop-up behind.
      if (longPressView_) longPressView_->dismiss();
      longPressView_.reset();
      longPressButtonTag_ = 0;
      break;
    default:
      break;
  }
}

}  // namespace pavona
