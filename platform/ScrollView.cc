/*
 * Scrolls by moving the bounds' origin. setContentOffset is where the offset changes: it lays the
 * view out again, runs the contentOffsetDidChange hook and then tells the delegate. A pan
 * recognizer made in the constructor feeds handlePan, which offsets from where the drag began and
 * clamps with clampedOffset; when the finger lifts, paging rounds to whole pages with an animated
 * move. edgeFade reports which edges still have content beyond them.
 */
#include "platform/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace pavona::platform {

ScrollView::ScrollView(Rect frame) : View(frame) {
  // Content scrolled past the frame is not drawn outside it.
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>(
      this, [this](GestureRecognizer& g) { handlePan(static_cast<PanGestureRecognizer&>(g)); });
  addGestureRecognizer(pan_);
}

void ScrollView::setScrollEnabled(bool e) {
  scrollEnabled_ = e;
  // The recognizer is switched with the flag, so drags stop reaching handlePan while
  // setContentOffset still moves the content.
  pan_->setEnabled(e);
}

Point ScrollView::clampedOffset(Point o) const {
  Rect b = bounds();
  double minX = -contentInset_.left, minY = -contentInset_.top;
  // Content 1000 wide in bounds 320 wide with no insets lets x run from 0 to 680; content narrower
  // than the bounds pins x at the leading inset.
  double maxX = std::max(minX, contentSize_.width + contentInset_.right - b.width());
  double maxY = std::max(minY, contentSize_.height + contentInset_.bottom - b.height());
  return {std::clamp(o.x, minX, maxX), std::clamp(o.y, minY, maxY)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  auto apply = [&] {
    Rect b = bounds();
    // An unchanged offset returns here: no layout, hook or delegate call.
    if (b.origin == offset) return;
    setBounds({offset, b.size});
    setNeedsLayout();
    contentOffsetDidChange();
    if (delegate_) delegate_->scrollViewDidScroll(*this);
  };
  if (animated) {
    View::animate(0.3, apply);
  } else {
    apply();
  }
}

EdgeFade ScrollView::edgeFade() const {
  EdgeFade fade;
  const double length = edgeFadeLength_;
  if (length <= 0) return fade;
  // Half a point of slack: offsets and sizes are not always whole.
  constexpr double kSlack = 0.5;
  const Rect b = bounds();
  const EdgeInsets& in = contentInset_;
  fade.inset = {std::max(0.0, in.top), std::max(0.0, in.left), std::max(0.0, in.bottom),
                std::max(0.0, in.right)};
  // An edge fades only while content goes on past it by more than half a point: offset y 10 with
  // no top inset gives a top band, offset y 0.3 gives none.
  if (b.y() + in.top > kSlack) fade.band.top = length;
  if (b.x() + in.left > kSlack) fade.band.left = length;
  if (b.maxY() - in.bottom < contentSize_.height - kSlack) fade.band.bottom = length;
  if (b.maxX() - in.right < contentSize_.width - kSlack) fade.band.right = length;
  return fade;
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
  Rect b = bounds();
  Point o = b.origin;
  // The right edge is checked before the left, so a rect wider than the view shows its left edge:
  // bounds 0 to 320 and rect 300 to 700 give 380, then 300.
  if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
  if (r.minX() < o.x) o.x = r.minX();
  if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
  if (r.minY() < o.y) o.y = r.minY();
  setContentOffset(clampedOffset(o), animated);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureState::Began:
      panStartOffset_ = contentOffset();
      if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
      // A drag's first report also moves the content.
      [[fallthrough]];
    case GestureState::Changed: {
      Rect b = bounds();
      Point t = pan.translation();
      // An axis moves only when the content is larger than the view there, or bounces anyway;
      // otherwise it stays at the start offset.
      bool horizontal = contentSize_.width > b.width() || alwaysBounceHorizontal_;
      bool vertical = contentSize_.height > b.height() || alwaysBounceVertical_;
      // The offset moves against the finger: start 100 and translation 50 to the right give 50.
      Point o{horizontal ? panStartOffset_.x - t.x : panStartOffset_.x,
              vertical ? panStartOffset_.y - t.y : panStartOffset_.y};
      setContentOffset(clampedOffset(o));
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      if (paging_) {
        Rect b = bounds();
        Point o = contentOffset();
        // Rounds to the nearest page: width 320 and offset 500 give 1.5625, rounded to 2, so 640
        // before clamping. A zero-sized view is left unsnapped rather than divided by zero.
        if (b.width() > 0) o.x = std::round(o.x / b.width()) * b.width();
        if (b.height() > 0) o.y = std::round(o.y / b.height()) * b.height();
        setContentOffset(clampedOffset(o), true);
      }
      if (delegate_) delegate_->scrollViewDidEndDragging(*this);
      break;
    }
    default:
      break;
  }
}

}  // namespace pavona::platform
