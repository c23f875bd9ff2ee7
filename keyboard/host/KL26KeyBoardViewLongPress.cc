// Holding a letter key: the card with the letter in both cases while nothing is composed, or
// the letter typed as a tap while composing. The base runs the card.
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"

namespace pavona {

KLKeyboardBaseView::LongPressRole KL26KeyBoardView::longPressRole(const platform::Button&) const {
  return composition_.empty() ? LongPressRole::kPopUp : LongPressRole::kTap;
}

std::shared_ptr<KLLongPressView> KL26KeyBoardView::newLongPressView() {
  // The card takes the place of the key's bubble.
  removeBubbleView();
  return std::make_shared<KLLongPressViewForQWERT>(bounds());
}

KLLongPressViewForQWERT* KL26KeyBoardView::longPressView() const {
  return dynamic_cast<KLLongPressViewForQWERT*>(longPressPopUp().get());
}

}  // namespace pavona
