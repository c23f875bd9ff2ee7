#pragma once

#include <memory>

#include "keyboard/host/KLLongPressView.h"

namespace pavona {

/// The long-press pop-up of a QWERTY letter key: the letter in upper and lower case, the
/// upper case selected and nearest the key. Keys of the right hand open the card leftwards
/// (its right edge on the key's right edge) with the two cases swapped. The card stays 2
/// points inside the screen's edges.
class KLLongPressViewForQWERT : public KLLongPressView {
 public:
  using KLLongPressView::KLLongPressView;

  /// Stores the key, fills the card and places it 9 points above the key. Add the pop-up to
  /// the panel first: the key's place is read in the pop-up's coordinates. Nil does nothing.
  void setOwnerButton(std::shared_ptr<platform::Button> button) override;
  /// Places the card at `x` (clamped to the screen) with `width`.
  void resetFrame(double x, double width);
};

}  // namespace pavona
