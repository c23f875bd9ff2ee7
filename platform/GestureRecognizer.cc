/*
 * Runs the touch-driven state machines of the base recognizer and its tap, long-press, pan and
 * swipe subclasses. The base keeps the touches currently down and the last touch location, and
 * setState() reports recognition to the dispatcher and runs each live target's action. Each
 * subclass handler first calls the base handler, so that touches_ and lastLocation_ are current,
 * then decides a move out of Possible to Began, Changed, Ended, Failed or Cancelled. reset()
 * returns to Possible and bumps generation_, which lets the long press's delayed check drop a
 * timer from an earlier gesture.
 */
#include "platform/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.h"
#include "platform/TouchDispatcher.h"
#include "platform/View.h"

namespace pavona::platform {
namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

GestureRecognizer::GestureRecognizer(Owner owner, Action action) {
  addTarget(std::move(owner), std::move(action));
}

void GestureRecognizer::addTarget(Owner owner, Action action) {
  // Targets without an action, or with an owner already gone, are dropped at once, so setState()
  // never calls an empty function.
  if (action && owner.alive()) actions_.push_back({std::move(owner), std::move(action)});
}

Point GestureRecognizer::locationInView(const View* view) const {
  Point p = lastLocation_;
  // With touches down the location is their centroid in window coordinates: touches at (0,0) and
  // (10,20) give (5,10). With none down, the last location seen is reported.
  if (!touches_.empty()) {
    Point sum;
    for (Touch* t : touches_) sum = sum + t->locationInView(nullptr);
    p = {sum.x / touches_.size(), sum.y / touches_.size()};
  }
  if (!view) return p;
  return view->convertPointFromView(p, root_);
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  for (Touch* t : touches) {
    // A touch already tracked is not added twice, so a repeated began for it leaves the count
    // unchanged.
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
    lastLocation_ = t->locationInView(nullptr);
  }
}

void GestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
  for (Touch* t : touches) lastLocation_ = t->locationInView(nullptr);
}

void GestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
  for (Touch* t : touches) {
    lastLocation_ = t->locationInView(nullptr);
    // An ended touch leaves the set, but its position stays as lastLocation_, so locationInView()
    // still answers after the last finger lifts.
    std::erase(touches_, t);
  }
}

void GestureRecognizer::touchesCancelled(const TouchSet& touches, const Event&) {
  for (Touch* t : touches) std::erase(touches_, t);
  // Only a recognized gesture becomes Cancelled; one still Possible becomes Failed, and Ended,
  // Failed or Cancelled states are left as they are.
  if (state_ == GestureState::Began || state_ == GestureState::Changed) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void GestureRecognizer::reset() {
  state_ = GestureState::Possible;
  touches_.clear();
  // Bumping the generation makes any timer posted for the previous gesture do nothing when it
  // fires.
  ++generation_;
}

void GestureRecognizer::setState(GestureState state) {
  GestureState old = state_;
  state_ = state;
  // Recognition is reported on Began for continuous gestures, or on a direct jump from Possible to
  // Ended for discrete ones such as taps and swipes.
  bool recognising = (state == GestureState::Began) ||
                     (state == GestureState::Ended && old == GestureState::Possible);
  // Holds a strong reference, so that the dispatcher or an action cannot destroy this recognizer
  // while setState() is still running.
  auto keep = weak_from_this().lock();
  if (recognising) {
    if (auto d = dispatcher_.lock()) d->recognizerRecognized(*this);
  }
  // Failed and Possible run no actions.
  if (state == GestureState::Failed || state == GestureState::Possible) return;
  std::erase_if(actions_, [](const Target& t) { return !t.owner.alive(); });
  auto actions = actions_;  // an action may add targets or destroy owners
  for (auto& t : actions) {
    if (t.owner.alive()) t.action(*this);
  }
}

// Tap ------------------------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  // A touch beyond the required count fails the tap at once.
  if (static_cast<int>(this->touches().size()) > numberOfTouchesRequired())
    setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (state() != GestureState::Possible) return;
  for (Touch* t : touches) {
    // Moving more than 10 points from where a touch started fails the tap.
    if (distance(t->locationInView(nullptr), t->startLocation()) > 10)
      setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  // The tap count is read before the base handler drops the touches; an empty set counts as one
  // tap.
  int count = touches.empty() ? 1 : touches.front()->tapCount();
  GestureRecognizer::touchesEnded(touches, event);
  if (state() != GestureState::Possible) return;
  ended_ += static_cast<int>(touches.size());
  // Fingers are counted as they lift, and the decision waits until the last touch is up.
  if (!this->touches().empty()) return;
  int fingers = ended_;
  ended_ = 0;
  // The count must be a nonzero multiple of the required taps: with two required, counts 2 and 4
  // end the gesture and 3 fails it.
  if (fingers == numberOfTouchesRequired() && count >= numberOfTapsRequired() &&
      count % numberOfTapsRequired() == 0) {
    setState(GestureState::Ended);
  } else {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  // Clears the lifted-finger count, so a cancelled tap does not carry fingers into the next one.
  ended_ = 0;
  GestureRecognizer::touchesCancelled(touches, event);
}

// Long press ------------------------------------------------------------------------------

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  if (state() != GestureState::Possible) return;
  if (static_cast<int>(this->touches().size()) > numberOfTouchesRequired()) {
    setState(GestureState::Failed);
    return;
  }
  // The timer is posted once the required number of fingers is down; fewer keeps the press waiting
  // in Possible.
  if (static_cast<int>(this->touches().size()) < numberOfTouchesRequired()) return;
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  auto gen = generation();
  // The timer captures a weak pointer and the generation. When it fires, it does nothing if the
  // recognizer is gone, was reset, has left Possible or no longer has exactly the required fingers
  // down.
  RunLoop::main()->postAfter(minimumPressDuration_, [weak, gen] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (!self || self->generation() != gen || self->state() != GestureState::Possible) return;
    if (static_cast<int>(self->touches().size()) != self->numberOfTouchesRequired()) return;
    self->setState(GestureState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (state() == GestureState::Possible) {
    for (Touch* t : touches) {
      // Moving past allowableMovement_ before the timer fires fails the press; after Began, any
      // move reports Changed.
      if (distance(t->locationInView(nullptr), t->startLocation()) > allowableMovement_) {
        setState(GestureState::Failed);
        return;
      }
    }
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  // Lifting before the timer fires fails the press; after Began, the press ends only when the last
  // finger lifts.
  if (state() == GestureState::Possible) {
    setState(GestureState::Failed);
  } else if ((state() == GestureState::Began || state() == GestureState::Changed) &&
             this->touches().empty()) {
    setState(GestureState::Ended);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
}

// Pan --------------------------------------------------------------------------------------

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  bool first = this->touches().empty();
  GestureRecognizer::touchesBegan(touches, event);
  // start_ is taken from the first touch of the gesture; later fingers do not move it.
  if (first && !touches.empty()) start_ = touches.front()->locationInView(nullptr);
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (touches.empty()) return;
  Point now = touches.front()->locationInView(nullptr);
  Point moved = now - start_;
  if (state() == GestureState::Possible) {
    // Movement under kHysteresis keeps the pan Possible; the first move past it begins the pan
    // with the full offset from start_.
    if (std::hypot(moved.x, moved.y) < kHysteresis) return;
    translation_ = moved;
    setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    // After setTranslation(t), start_ is the location at that moment, so a later move of (5,0)
    // from there reports t plus (5,0).
    translation_ = base_ + moved;
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  // The pan ends only when every finger has lifted; lifting without ever passing the hysteresis
  // fails it.
  if (!this->touches().empty()) return;
  if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Ended);
  } else if (state() == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

void PanGestureRecognizer::setTranslation(Point t) {
  base_ = t;
  // Rebasing start_ at the current location makes later moves count from here, added to `t`.
  start_ = lastLocation();
  translation_ = t;
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  // Clears the base as well, so the next gesture's translation starts from zero.
  translation_ = base_ = start_ = {};
}

// Swipe -----------------------------------------------------------------------------------

bool SwipeGestureRecognizer::check(const Touch& t) {
  // Direction tests use the offset from where the touch started.
  Point d = t.locationInView(nullptr) - t.startLocation();
  // Gives the movement along `dir` and the absolute movement across it.
  auto along = [&](unsigned dir) {
    switch (dir) {
      case SwipeRight:
        return std::pair{d.x, std::fabs(d.y)};
      case SwipeLeft:
        return std::pair{-d.x, std::fabs(d.y)};
      case SwipeUp:
        return std::pair{-d.y, std::fabs(d.x)};
      default:
        // Any other value is treated as SwipeDown.
        return std::pair{d.y, std::fabs(d.x)};
    }
  };
  for (unsigned dir : {SwipeRight, SwipeLeft, SwipeUp, SwipeDown}) {
    // direction_ is a bit mask, and each allowed direction is tried in turn.
    if (!(direction_ & dir)) continue;
    auto [main, cross] = along(dir);
    // A swipe must move at least kMinimumDistance along an allowed direction, with the cross
    // movement at most half of that: for 100 along (if that reaches kMinimumDistance), 40 across
    // passes and 60 fails.
    if (main >= kMinimumDistance && cross <= main / 2) return true;
  }
  return false;
}

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  if (static_cast<int>(this->touches().size()) > numberOfTouchesRequired())
    setState(GestureState::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  if (state() != GestureState::Possible || touches.empty()) return;
  const Touch& t = *touches.front();
  // Only the first moved touch's timing and offset are checked; taking longer than
  // kMaximumDuration since its start fails the swipe.
  if (t.timestamp() - t.startTime() > kMaximumDuration) {
    setState(GestureState::Failed);
    return;
  }
  // The swipe ends as soon as the required fingers are down and the move qualifies, without
  // waiting for a lift.
  if (static_cast<int>(this->touches().size()) == numberOfTouchesRequired() && check(t))
    setState(GestureState::Ended);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  // Lifting before the swipe was recognized fails it.
  if (state() == GestureState::Possible) setState(GestureState::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
}

}  // namespace pavona::platform
