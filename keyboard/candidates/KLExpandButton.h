#pragma once
// The key at the right end of a one-row candidate strip that opens the full candidate grid
// and, in the grid, pulls it back. Its owner sets the kind once and switches between the
// two looks; the owner handles the tap.

#include <memory>

#include "platform/Button.h"

namespace pavona {

class KLExpandButton : public platform::Button {
 public:
  /// Custom type; images may reach past the frame (no clipping).
  explicit KLExpandButton(platform::Rect frame = {});
  static std::shared_ptr<KLExpandButton> create(platform::Rect frame = {}) {
    return std::make_shared<KLExpandButton>(frame);
  }

  /// The tablet selection strip's button (wins over the 26-key kind): tablet looks, its side
  /// from the setting "left_or_right".
  bool iPadSelectButton() const { return iPadSelectButton_; }
  void setIPadSelectButton(bool on) { iPadSelectButton_ = on; }
  /// The 26-key bar's button: no background image in its normal look.
  bool qwertyExpandButton() const { return qwertyExpandButton_; }
  void setQwertyExpandButton(bool on) { qwertyExpandButton_ = on; }

  /// Normal look, 40 wide at the right end of a strip `width` wide.
  void expandFrameStateInWidth(double width);
  /// Pull-back look at the right end of `width`: a quarter of the bar (the tablet kind: 79,
  /// or 75 below 632).
  void shrinkFrameStateInWidth(double width);

 private:
  void applyTabletBackground();
  bool iPadSelectButton_ = false;
  bool qwertyExpandButton_ = false;
};

}  // namespace pavona
