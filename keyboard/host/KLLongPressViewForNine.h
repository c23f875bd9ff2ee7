#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keyboard/host/KLLongPressView.h"

namespace pavona {

/// The long-press pop-up of a nine-key letter key: a row above the key with the key's
/// capitals, then the same letters in lower case; the last capital starts selected. The row
/// stays 2 points inside the panel's edges, and covers whole any key it reaches into (its
/// letters spread over the room). Main thread only.
class KLLongPressViewForNine : public KLLongPressView {
 public:
  using KLLongPressView::KLLongPressView;

  /// The letters a key offers, by its tag (none for key 1 and any other tag).
  static std::vector<std::string> lettersForTag(int tag);

  /// Stores the key, fills the row and places it 2 points above the key. Add the pop-up to
  /// the panel first: the key's place is read in the pop-up's coordinates. Nil does nothing.
  void setOwnerButton(std::shared_ptr<platform::Button> button) override;
  /// Sizes and places the row for `count` letters above the owner key; returns the width of
  /// one letter in it.
  double resetFrame(size_t count);
};

}  // namespace pavona
