#pragma once

#include "platform/Control.h"

namespace pavona::platform {

/// An on/off switch (51 x 31 points whatever frame it is given). A tap flips it and sends
/// ValueChanged; setOn from code sends nothing.
class Switch : public Control {
 public:
  explicit Switch(Rect frame = {});

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(Color c) { onTint_ = c; }

  void setFrame(const Rect& frame) override;
  Size sizeThatFits(Size) const override { return {51, 31}; }
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void draw(Painter& painter) const override;

 private:
  bool on_ = false;
  Color onTint_ = Color::rgb255(76, 217, 100);
};

}  // namespace pavona::platform
