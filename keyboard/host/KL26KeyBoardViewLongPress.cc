// Holding a key: on a letter, the card with the letter in both cases while nothing is composed,
// or the letter typed as a tap while composing; on shift, capitals while it is held. The base
// runs the card.
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"

namespace pavona {

KLKeyboardBaseView::LongPressRole KL26KeyBoardView::longPressRole(
    const platform::Button& key) const {
  const LongPressRole role = KLKeyboardBaseView::longPressRole(key);
  // While composing, a held letter is only slower typing.
  if (role == LongPressRole::kPopUp && !composition_.empty()) return LongPressRole::kTap;
  return role;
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
