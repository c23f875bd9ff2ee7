/*
 * Turns a control's touch sequence into control events for its registered actions, checking that
 * each action's owner is still alive before calling it. The state setters do nothing when the
 * value is unchanged and otherwise call stateDidChange. touchesBegan starts tracking and
 * highlights the control, and touchesMoved follows the first finger in and out of the slack area.
 * touchesEnded and touchesCancelled stop tracking and clear the highlight. Every mutating call
 * expects the main thread.
 */
#include "platform/Control.h"

#include "platform/GestureRecognizer.h"
#include "platform/MainThread.h"

namespace pavona::platform {

Control::Control(Rect frame) : View(frame) {}

void Control::setEnabled(bool e) {
  expectMainThread("Control::setEnabled");
  // Returning early keeps stateDidChange from firing when nothing changed; the other two setters
  // follow the same rule.
  if (enabled_ == e) return;
  enabled_ = e;
  stateDidChange();
}

void Control::setSelected(bool s) {
  expectMainThread("Control::setSelected");
  if (selected_ == s) return;
  selected_ = s;
  stateDidChange();
}

void Control::setHighlighted(bool h) {
  expectMainThread("Control::setHighlighted");
  if (highlighted_ == h) return;
  highlighted_ = h;
  stateDidChange();
}

// The flags combine; for example, a disabled, selected control gives Disabled | Selected = 6.
unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

void Control::addTarget(Owner owner, unsigned events, Action action) {
  expectMainThread("Control::addTarget");
  // An action with no events, an empty function or an owner already gone is never stored.
  if (action && events && owner.alive())
    actions_.push_back({std::move(owner), events, std::move(action)});
}

void Control::removeTarget(Owner owner, unsigned events) {
  expectMainThread("Control::removeTarget");
  for (auto& e : actions_) {
    // Clears only the given event bits; a null owner applies this to every entry. An entry is
    // erased once none of its bits remain or its owner is gone.
    if (owner.isNull() || e.owner.sameAs(owner)) e.events &= ~events;
  }
  std::erase_if(actions_, [](const Entry& e) { return e.events == 0 || !e.owner.alive(); });
}

std::size_t Control::actionCount(unsigned events) const {
  std::size_t n = 0;
  for (auto& e : actions_) n += ((e.events & events) && e.owner.alive()) ? 1 : 0;
  return n;
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
  expectMainThread("Control::sendActionsForControlEvents");
  // Holds a strong reference while the actions run, so an action that removes the control cannot
  // destroy it mid-loop, as long as the control is owned by a shared pointer.
  auto keep = weak_from_this().lock();
  std::erase_if(actions_, [](const Entry& e) { return !e.owner.alive(); });
  auto actions = actions_;  // an action may add or remove targets
  for (auto& e : actions) {
    // An earlier action may have destroyed a later one's owner.
    if ((e.events & events) && e.owner.alive()) e.action(*this, event);
  }
}

// The bounds grow by 70 on every side; a 44 × 44 control still counts a finger at (-60, 100) as
// inside.
bool Control::isTouchInside(Point point) const {
  return bounds().insetBy(-kTrackingSlack, -kTrackingSlack).contains(point);
}

View* Control::hitTest(Point point, const Event* event) {
  // A disabled control and all of its subviews cannot be hit.
  if (!enabled_) return nullptr;
  return View::hitTest(point, event);
}

bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
  // A control's own single tap wins over a single-tap recogniser of a view above it.
  if (auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer)) {
    // Refuses only one-finger single-tap recognisers; double taps and other recognisers may still
    // begin.
    return !(tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1);
  }
  return true;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
  // Only the first touch of the set is followed throughout the sequence.
  if (!enabled_ || touches.empty()) return;
  tracking_ = true;
  inside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEventTouchDown, &event);
  // A tapCount above 1 marks a quick repeat tap, which sends TouchDownRepeat after TouchDown.
  if (touches.front()->tapCount() > 1)
    sendActionsForControlEvents(ControlEventTouchDownRepeat, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
  if (!tracking_ || touches.empty()) return;
  bool inside = isTouchInside(touches.front()->locationInView(this));
  setHighlighted(inside);
  // DragEnter and DragExit fire only when the finger crosses the slack boundary; DragInside or
  // DragOutside fires on every move.
  if (inside != inside_) {
    inside_ = inside;
    sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit,
                                &event);
  }
  sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside,
                              &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!tracking_ || touches.empty()) return;
  // Tracking stops before the event is sent, so actions already see isTracking() as false.
  tracking_ = false;
  bool inside = isTouchInside(touches.front()->locationInView(this));
  setHighlighted(false);
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside,
                              &event);
}

void Control::touchesCancelled(const TouchSet&, const Event& event) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel, &event);
}

}  // namespace pavona::platform
