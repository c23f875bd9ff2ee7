/*
 * Keeps the switch at a fixed 51 x 31 size, flips its state when a tracked touch ends inside it,
 * and paints a rounded track with a round white knob at the right end when on and the left end
 * when off.
 */
#include "platform/Switch.h"

#include "platform/Painter.h"

namespace pavona::platform {

Switch::Switch(Rect frame) : Control(frame) { setFrame(frame); }

void Switch::setFrame(const Rect& frame) { Control::setFrame({frame.origin, {51, 31}}); }

void Switch::setOn(bool on, bool animated) {
  if (animated) View::animate(0.25, {});
  on_ = on;
}

void Switch::touchesEnded(const TouchSet& touches, const Event& event) {
  bool flip =
      isTracking() && !touches.empty() && isTouchInside(touches.front()->locationInView(this));
  // The state flips before the base class ends tracking, and ValueChanged goes out only
  // afterwards, so a handler already reads the new state.
  if (flip) on_ = !on_;
  Control::touchesEnded(touches, event);
  if (flip) sendActionsForControlEvents(ControlEventValueChanged, &event);
}

void Switch::draw(Painter& painter) const {
  Rect b = bounds();
  painter.fillRect(b, on_ ? onTint_ : Color::rgb255(229, 229, 229), b.height() / 2);
  double d = b.height() - 4;
  // For a 31-point-high bounds at x 0, the knob is 27 across: at x 22 when on (51 - 2 - 27) and at
  // x 2 when off.
  Rect knob{on_ ? b.maxX() - 2 - d : b.x() + 2, b.y() + 2, d, d};
  painter.fillEllipse(knob, Color::whiteColor());
}

}  // namespace pavona::platform
