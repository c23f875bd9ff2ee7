/*
 * Tracks each finger from touchDown until touchUp or touchCancel. A touch's view is chosen by hit
 * testing the root, and its recognisers are the enabled ones on that view and its ancestors. Every
 * phase goes through deliver, which hands the touch to the recognisers first and then to the view,
 * unless a recogniser claimed the touch or it was cancelled during the delivery. finish removes
 * the touch and resets every recogniser that no remaining finger uses. A static registry of live
 * dispatchers lets view hiding, removal and raising cancel touches in every tree, and lastTap_
 * carries the tap count from one touch to the next.
 */
#include "platform/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

namespace pavona::platform {

// view_ is weak, so this is null once the hit view is destroyed, and also when the touch hit
// nothing.
View* Touch::view() const { return view_.lock().get(); }

Point Touch::locationInView(const View* view) const {
  // With no view the location stays in the root's coordinates, the space the dispatcher records
  // points in.
  if (!view) return location_;
  // Converts from root_ into the view's space. When the root has no superview, a location of
  // (50,80) in a view whose origin in the root is (10,20) gives (40,60).
  return view->convertPointFromView(location_, root_);
}

Point Touch::previousLocationInView(const View* view) const {
  if (!view) return previous_;
  return view->convertPointFromView(previous_, root_);
}

namespace {

// Every dispatcher alive, so that a view leaving the screen reaches the touches on it.
std::vector<std::weak_ptr<TouchDispatcher>>& liveDispatchers() {
  // A function-local static, built on first use. Its entries are weak, so a destroyed dispatcher
  // only expires here, and the destructor sweeps it out.
  static std::vector<std::weak_ptr<TouchDispatcher>> live;
  return live;
}

// Began, Moved and Stationary mean the finger is still down; Ended and Cancelled mean it is not.
bool isLive(TouchPhase phase) {
  return phase == TouchPhase::Began || phase == TouchPhase::Moved ||
         phase == TouchPhase::Stationary;
}

}  // namespace

TouchDispatcher::TouchDispatcher(std::shared_ptr<View> root) : root_(std::move(root)) {}

// Built only through create, so it is always owned by a shared_ptr. deliver relies on that for
// shared_from_this, and touchDown for weak_from_this.
std::shared_ptr<TouchDispatcher> TouchDispatcher::create(std::shared_ptr<View> root) {
  std::shared_ptr<TouchDispatcher> dispatcher(new TouchDispatcher(std::move(root)));
  liveDispatchers().push_back(dispatcher);
  return dispatcher;
}

void TouchDispatcher::cancelTouchesWithin(const View& view) {
  // A copy: a view told of the cancel may make or drop dispatchers.
  const auto live = liveDispatchers();
  for (const auto& weak : live) {
    auto dispatcher = weak.lock();
    if (!dispatcher) continue;
    // The ids are gathered first because touchCancel reaches finish, which erases from touches_
    // and would break this loop.
    std::vector<int> ids;
    for (const auto& [id, touch] : dispatcher->touches_) {
      const View* hit = touch->view();
      // Only touches still down whose view is `view` or lies inside it qualify. A touch with no
      // view, or whose view is gone, is skipped.
      if (hit && isLive(touch->phase_) && (hit == &view || hit->isDescendantOf(&view)))
        ids.push_back(id);
    }
    for (int id : ids) dispatcher->touchCancel(id);
  }
}

void TouchDispatcher::cancelTouchesCoveredBy(const View& view) {
  // Views come and go all the time; most of them while no finger is down.
  const bool anyFinger =
      std::any_of(liveDispatchers().begin(), liveDispatchers().end(), [](const auto& weak) {
        auto dispatcher = weak.lock();
        return dispatcher && !dispatcher->touches_.empty();
      });
  // Quick exit: with no finger down in any dispatcher there is nothing to cover.
  if (!anyFinger) return;
  const auto live = liveDispatchers();
  for (const auto& weak : live) {
    auto dispatcher = weak.lock();
    // Only dispatchers whose tree holds `view` are checked; a view in another tree covers none of
    // their fingers.
    if (!dispatcher || dispatcher->touches_.empty() || !dispatcher->root_ ||
        !view.isDescendantOf(dispatcher->root_.get()))
      continue;
    std::vector<int> ids;
    for (const auto& [id, touch] : dispatcher->touches_) {
      const View* on = touch->view();
      // A touch a recogniser took is the recogniser's: its view hears no more of it.
      if (!on || !isLive(touch->phase_) || touch->cancelledForView_ || on->isDescendantOf(&view))
        continue;
      // Hit-tests the finger's current location again. If the front view there now lies inside
      // `view`, the finger is covered and its touch is cancelled.
      const View* front = dispatcher->root_->hitTest(touch->location_, nullptr);
      if (front && front->isDescendantOf(&view)) ids.push_back(id);
    }
    for (int id : ids) dispatcher->touchCancel(id);
  }
}

TouchDispatcher::~TouchDispatcher() {
  // This dispatcher's own weak entry has already expired by the time its destructor runs, so the
  // sweep removes it along with any other dead entries.
  std::erase_if(liveDispatchers(), [](const auto& weak) { return weak.expired(); });
  for (auto& [id, touch] : touches_) {
    for (auto& r : touch->recognizers_) {
      // Each recogniser drops the Touch pointer before the map frees it, and one left with no
      // touch is reset.
      std::erase(r->touches_, touch.get());
      if (r->touches_.empty()) r->reset();
    }
  }
}

// allTouches lists every touch in the map in id order, including the one being delivered, stamped
// with the main run loop's clock.
Event TouchDispatcher::makeEvent() const {
  Event e;
  e.timestamp = RunLoop::main()->now();
  for (auto& [id, t] : touches_) e.allTouches.push_back(t.get());
  return e;
}

int TouchDispatcher::touchDown(Point point) {
  auto touch = std::make_shared<Touch>();
  Touch& t = *touch;
  // Ids start at 1 and only rise, so one dispatcher never reuses an id.
  t.id_ = nextId_++;
  t.root_ = root_.get();
  t.location_ = t.previous_ = t.start_ = point;
  t.timestamp_ = t.startTime_ = RunLoop::main()->now();
  t.phase_ = TouchPhase::Began;
  // With a null root or nothing under the point, the touch gets no view and no recognisers;
  // deliver then reaches neither.
  View* hit = root_ ? root_->hitTest(point, nullptr) : nullptr;
  // shared_from_this requires the hit view to be owned by a shared_ptr.
  std::shared_ptr<View> hitView = hit ? hit->shared_from_this() : nullptr;

  // A view that takes one finger at a time ignores further fingers while it has one.
  if (hitView && !hitView->isMultipleTouchEnabled()) {
    // If any existing touch is on this same view, hitView is cleared and the new finger gets no
    // view and no recognisers.
    for (auto& [id, other] : touches_) {
      if (other->view() == hitView.get()) hitView.reset();
      if (!hitView) break;
    }
  }
  t.view_ = hitView;

  // lastTap_.time starts at -1e9, so the first touch's interval is huge and its count is 1.
  double sinceLast = t.timestamp_ - lastTap_.time;
  double dist = std::hypot(point.x - lastTap_.location.x, point.y - lastTap_.location.y);
  bool sameView = hitView && lastTap_.view.lock() == hitView;
  // A tap ends at t=1.00 at (100,100) with count 1. A touch-down at t=1.20 at (110,105) on the
  // same view gives 0.20 ≤ 0.35 and a distance of about 11.2 ≤ 30, so its tapCount is 2.
  t.tapCount_ = (sameView && sinceLast <= kMultiTapInterval && dist <= kMultiTapDistance)
                    ? lastTap_.count + 1
                    : 1;

  if (hitView) {
    // Walks from the hit view up through its superviews, so the hit view's recognisers come first,
    // then each ancestor's in turn.
    for (View* v = hitView.get(); v; v = v->superview()) {
      for (auto& r : v->gestureRecognizers()) {
        if (!r->isEnabled()) continue;
        // Recognisers that have ended, failed or been cancelled are skipped; only Possible, Began
        // or Changed ones take the new touch.
        if (r->state() != GestureState::Possible && r->state() != GestureState::Began &&
            r->state() != GestureState::Changed)
          continue;
        // A control keeps its own single taps from recognisers above it.
        if (v != hitView.get() && !hitView->gestureRecognizerShouldBegin(*r)) continue;
        // The recogniser gets a weak link back to this dispatcher, so it can reach the dispatcher
        // without owning it.
        r->dispatcher_ = weak_from_this();
        r->root_ = root_.get();
        t.recognizers_.push_back(r);
      }
    }
  }
  int id = t.id_;
  // The touch is stored before delivery, so the Event's allTouches includes it and a cancel raised
  // during delivery can find it.
  touches_[id] = touch;
  deliver(t, Kind::Began);
  return id;
}

void TouchDispatcher::touchMove(int id, Point point) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  // keep holds shared ownership, so the Touch survives if a callback cancels and finishes it
  // during delivery.
  auto keep = it->second;
  Touch& t = *keep;
  t.previous_ = t.location_;
  t.location_ = point;
  t.timestamp_ = RunLoop::main()->now();
  t.phase_ = TouchPhase::Moved;
  deliver(t, Kind::Moved);
}

// Only updates the location here; the phase, delivery, tap record and finish all happen in
// touchUp(id).
void TouchDispatcher::touchUp(int id, Point point) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  Touch& t = *it->second;
  t.previous_ = t.location_;
  t.location_ = point;
  touchUp(id);
}

void TouchDispatcher::touchUp(int id) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  auto keep = it->second;
  Touch& t = *keep;
  t.timestamp_ = RunLoop::main()->now();
  t.phase_ = TouchPhase::Ended;
  deliver(t, Kind::Ended);
  // A finger down at 2.0 and up at 2.6 has been down 0.6 > 0.5, so lastTap_ is cleared and the
  // next touch counts from 1. A shorter touch records its time, place, view and count instead.
  if (t.timestamp_ - t.startTime_ > kMaxTapDuration) {
    lastTap_ = {};
  } else {
    lastTap_.time = t.timestamp_;
    lastTap_.location = t.location_;
    lastTap_.view = t.view_;
    lastTap_.count = t.tapCount_;
  }
  // finish comes after the Ended delivery, so recognisers see the end before they are reset.
  finish(id);
}

void TouchDispatcher::touchCancel(int id) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  auto keep = it->second;
  Touch& t = *keep;
  // Already ending or being cancelled: a view that hides while it hears of it changes nothing.
  if (!isLive(t.phase_)) return;
  t.timestamp_ = RunLoop::main()->now();
  t.phase_ = TouchPhase::Cancelled;
  deliver(t, Kind::Cancelled);
  finish(id);
}

void TouchDispatcher::cancelAll() {
  // activeTouchIds returns a copy, which matters because touchCancel erases from the map.
  for (int id : activeTouchIds()) touchCancel(id);
}

const Touch* TouchDispatcher::touch(int id) const {
  auto it = touches_.find(id);
  return it == touches_.end() ? nullptr : it->second.get();
}

std::vector<int> TouchDispatcher::activeTouchIds() const {
  std::vector<int> ids;
  for (auto& [id, t] : touches_) ids.push_back(id);
  return ids;
}

void TouchDispatcher::deliver(Touch& t, Kind kind) {
  // self keeps the dispatcher alive even if a callback drops its last other owner.
  auto self = shared_from_this();
  Event event = makeEvent();
  TouchSet set{&t};
  // A copy, so recognisers added to or removed from the touch during delivery don't disturb this
  // loop.
  auto recognizers = t.recognizers_;
  for (auto& r : recognizers) {
    // Cancelled by a view that left the screen while this delivery ran: nothing more of it.
    if (kind != Kind::Cancelled && t.phase_ == TouchPhase::Cancelled) return;
    // Began goes to every active recogniser, and Moved only to active ones that track the touch.
    // Ended and Cancelled need only tracking, so a recogniser that has stopped being active still
    // hears the end.
    bool tracking = std::find(r->touches_.begin(), r->touches_.end(), &t) != r->touches_.end();
    switch (kind) {
      case Kind::Began:
        if (r->isActive()) r->touchesBegan(set, event);
        break;
      case Kind::Moved:
        if (tracking && r->isActive()) r->touchesMoved(set, event);
        break;
      case Kind::Ended:
        if (tracking) r->touchesEnded(set, event);
        break;
      case Kind::Cancelled:
        if (tracking) r->touchesCancelled(set, event);
        break;
    }
  }
  // Once a recogniser has claimed the touch, the view has already had touchesCancelled and hears
  // nothing more, not even the end.
  if (t.cancelledForView_) return;
  if (kind != Kind::Cancelled && t.phase_ == TouchPhase::Cancelled) return;
  auto view = t.view_.lock();
  if (!view) return;
  switch (kind) {
    case Kind::Began:
      view->touchesBegan(set, event);
      break;
    case Kind::Moved:
      view->touchesMoved(set, event);
      break;
    case Kind::Ended:
      view->touchesEnded(set, event);
      break;
    case Kind::Cancelled:
      view->touchesCancelled(set, event);
      break;
  }
}

void TouchDispatcher::finish(int id) {
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  // Moved out before the erase, so the Touch lives through the loop below.
  auto touch = std::move(it->second);
  touches_.erase(it);
  for (auto& r : touch->recognizers_) {
    std::erase(r->touches_, touch.get());
    bool stillUsed = false;
    // A recogniser still used by another finger that is down keeps its state. Only one left with
    // no finger is reset.
    for (auto& [oid, other] : touches_) {
      if (std::find(other->recognizers_.begin(), other->recognizers_.end(), r) !=
          other->recognizers_.end())
        stillUsed = true;
    }
    if (!stillUsed) r->reset();
  }
}

void TouchDispatcher::recognizerRecognized(GestureRecognizer& recognizer) {
  auto self = shared_from_this();
  // Starts from the touches the recogniser tracks, then adds any touch whose recogniser list names
  // it.
  std::vector<Touch*> taken = recognizer.touches_;
  // Discrete recognisers may already have let go of the touch that ended them.
  for (auto& [id, t] : touches_) {
    if (std::find(t->recognizers_.begin(), t->recognizers_.end(), recognizer.shared_from_this()) !=
            t->recognizers_.end() &&
        std::find(taken.begin(), taken.end(), t.get()) == taken.end())
      taken.push_back(t.get());
  }
  for (Touch* t : taken) {
    for (auto& other : t->recognizers_) {
      // Other recognisers still Possible on these touches fail; ones that have already begun keep
      // going.
      if (other.get() != &recognizer && other->state() == GestureState::Possible)
        other->state_ = GestureState::Failed;
    }
    // cancelledForView_ ensures a view gets touchesCancelled at most once for a touch, however
    // many recognisers claim it.
    if (!recognizer.cancelsTouchesInView() || t->cancelledForView_) continue;
    t->cancelledForView_ = true;
    if (auto view = t->view_.lock()) {
      Event event = makeEvent();
      // The view hears the cancel now, and deliver's cancelledForView_ check keeps every later
      // phase from it.
      view->touchesCancelled({t}, event);
    }
  }
}

}  // namespace pavona::platform
