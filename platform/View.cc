/*
 * Keeps a tree of views. Each view owns its subviews through shared pointers, kept in
 * back-to-front order, and holds a raw pointer to its superview. Tree changes tell the touch
 * dispatcher: adding, showing or raising cancels touches the view now covers, and hiding or
 * removing cancels touches inside it. setNeedsLayout queues a weak reference and posts one main
 * run loop task that lays out each queued view's root, applying constraints before layoutSubviews.
 * Points convert by summing origins up the superview chain. animate applies changes at once and
 * records the call.
 */
#include "platform/View.h"

#include <algorithm>

#include "platform/ConstraintSolver.h"
#include "platform/GestureRecognizer.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"
#include "platform/TouchDispatcher.h"

namespace pavona::platform {
namespace {

// Besides the queued views, it keeps the run loop already posted to, so many setNeedsLayout calls
// share one posted task.
struct PendingLayout {
  std::vector<std::weak_ptr<View>> views;
  std::weak_ptr<RunLoop> postedTo;
};

PendingLayout& pending() {
  static PendingLayout p;
  return p;
}

std::vector<AnimationRecord>& animations() {
  static std::vector<AnimationRecord> a;
  return a;
}

View::TreeCheck& treeCheck() {
  static View::TreeCheck check;
  return check;
}

}  // namespace

View::View(Rect frame) : frame_(frame), layer_(std::make_shared<Layer>()) {}

View::~View() {
  // A destroyed root that still has subviews is handed to the installed tree check, if one is set.
  if (!superview_ && !subviews_.empty() && treeCheck()) treeCheck()(*this);
  // Subviews can outlive this view through other owners, so their back pointers are cleared rather
  // than left dangling.
  for (auto& v : subviews_) v->superview_ = nullptr;
  for (auto& r : recognizers_) r->view_ = nullptr;
}

void View::setFrame(const Rect& frame) {
  expectMainThread("View::setFrame");
  Size old = frame_.size;
  frame_ = frame;
  // Only a size change autoresizes subviews and asks for layout; a pure move does neither.
  if (old != frame.size) {
    applyAutoresizing(old);
    setNeedsLayout();
  }
}

void View::setBounds(const Rect& bounds) {
  expectMainThread("View::setBounds");
  boundsOrigin_ = bounds.origin;
  if (bounds.size != frame_.size) {
    // The centre stays put: a frame of (0,0,100,100) given bounds of size 50×50 becomes
    // (25,25,50,50).
    Point c = frame_.center();
    setFrame({c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width,
              bounds.size.height});
  }
}

void View::setCenter(Point c) {
  setFrame({c.x - frame_.size.width / 2, c.y - frame_.size.height / 2, frame_.size.width,
            frame_.size.height});
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& v : subviews_) {
    if (View* found = v->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::attach(std::shared_ptr<View> view, size_t index) {
  expectMainThread("View: adding a subview");
  // Adding null, the view itself or one of its ancestors is ignored, since the last two would make
  // a cycle.
  if (!view || view.get() == this || isDescendantOf(view.get())) return;
  if (view->superview_ == this) {
    // Moving within the same superview: take it out first so the index counts without it.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
  } else {
    // A move keeps the view on screen, and its touches with it.
    view->detachFromSuperview();
  }
  // An index past the end appends the view.
  index = std::min(index, subviews_.size());
  view->superview_ = this;
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->didMoveToSuperview();
  // Runs after insertion, so the re-hit-test in cancelTouchesCoveredBy already sees the new view.
  TouchDispatcher::cancelTouchesCoveredBy(*view);
}

void View::addSubview(std::shared_ptr<View> view) { attach(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
  attach(std::move(view), index);
}

void View::insertSubviewNextTo(std::shared_ptr<View> view, const View* sibling, bool above) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  // A missing sibling appends at the end; "above" places the view just after the sibling.
  size_t idx = it == subviews_.end()
                   ? subviews_.size()
                   : static_cast<size_t>(it - subviews_.begin()) + (above ? 1 : 0);
  // A view that moves from before the sibling leaves a gap the index must close.
  if (view && view->superview_ == this && it != subviews_.end()) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    // With [A, V, B], inserting V above B gives idx 3 (B is at 2). V lies before B, so idx becomes
    // 2; once V is taken out, [A, B] plus V at 2 gives [A, B, V].
    if (self < it) --idx;
  }
  attach(std::move(view), idx);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  insertSubviewNextTo(std::move(view), sibling, false);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  insertSubviewNextTo(std::move(view), sibling, true);
}

void View::removeFromSuperview() {
  expectMainThread("View::removeFromSuperview");
  if (!superview_) return;
  auto keep = shared_from_this();  // the superview may hold the last reference
  // Off the screen nothing can go on touching it (a held key would repeat for ever); the
  // views hear of it while they are still in their tree.
  TouchDispatcher::cancelTouchesWithin(*this);
  detachFromSuperview();
}

void View::detachFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto keep = shared_from_this();
  superview_ = nullptr;
  std::erase_if(parent->subviews_, [this](const auto& v) { return v.get() == this; });
  didMoveToSuperview();
}

void View::setHidden(bool hidden) {
  expectMainThread("View::setHidden");
  // Only a real change acts, so setting the same value again cancels nothing.
  const bool hiding = hidden && !hidden_;
  const bool showing = !hidden && hidden_;
  hidden_ = hidden;
  // A hidden view takes no touches, and those it had end: nothing it started goes on.
  if (hiding) TouchDispatcher::cancelTouchesWithin(*this);
  // Shown over a finger, it ends that finger's touch on what it covers.
  if (showing) TouchDispatcher::cancelTouchesCoveredBy(*this);
}

void View::bringSubviewToFront(const View* view) {
  expectMainThread("View::bringSubviewToFront");
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.push_back(v);
  // Raising rechecks what the view covers. Sending a view back cannot make it cover anything new,
  // so that path cancels nothing.
  TouchDispatcher::cancelTouchesCoveredBy(*v);
}

void View::sendSubviewToBack(const View* view) {
  expectMainThread("View::sendSubviewToBack");
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), v);
}

bool View::isDescendantOf(const View* view) const {
  // The walk starts at the view itself, so a view counts as its own descendant.
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

View* View::root() {
  View* v = this;
  while (v->superview_) v = v->superview_;
  return v;
}

void View::draw(Painter&) const {}

View* View::hitTest(Point point, const Event* event) {
  // An override replaces the default test entirely, including its hidden and alpha checks.
  if (hitTestOverride_) return hitTestOverride_(*this, point, event);
  return defaultHitTest(point, event);
}

View* View::defaultHitTest(Point point, const Event* event) {
  // A hidden, non-interactive or nearly transparent (alpha < 0.01) view takes no touches, and
  // neither does its whole subtree.
  if (hidden_ || !userInteraction_ || alpha_ < 0.01) return nullptr;
  if (!pointInside(point, event)) return nullptr;
  // The last subview is front-most, so it is tried first. The point moves into the subview's
  // bounds space: a subview framed at (10,10) with bounds origin (0,5) turns (30,30) into (20,25).
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View& sub = **it;
    Point local{point.x - sub.frame_.origin.x + sub.boundsOrigin_.x,
                point.y - sub.frame_.origin.y + sub.boundsOrigin_.y};
    if (View* hit = sub.hitTest(local, event)) return hit;
  }
  return this;
}

bool View::pointInside(Point point, const Event*) const { return bounds().contains(point); }

void View::touchesBegan(const TouchSet& t, const Event& e) {
  // By default a touch passes up the superview chain, so an ancestor hears touches its subview
  // leaves unhandled.
  if (superview_) superview_->touchesBegan(t, e);
}
void View::touchesMoved(const TouchSet& t, const Event& e) {
  if (superview_) superview_->touchesMoved(t, e);
}
void View::touchesEnded(const TouchSet& t, const Event& e) {
  if (superview_) superview_->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchSet& t, const Event& e) {
  if (superview_) superview_->touchesCancelled(t, e);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  expectMainThread("View::addGestureRecognizer");
  if (!recognizer) return;
  // A recogniser taken from another view is removed there first, which clears its view_ before the
  // equality check below.
  if (recognizer->view_ && recognizer->view_ != this)
    recognizer->view_->removeGestureRecognizer(recognizer.get());
  if (recognizer->view_ == this) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  std::erase_if(recognizers_, [&](const auto& r) {
    if (r.get() != recognizer) return false;
    r->view_ = nullptr;
    return true;
  });
}

Point View::originInRoot() const {
  Point o;
  // The loop stops at the root, so the root's own frame is not counted. A view at (10,20) inside a
  // parent at (5,5) under the root sits at (15,25), less any bounds origins.
  for (const View* v = this; v->superview_; v = v->superview_)
    o = o + v->frame_.origin - v->boundsOrigin_;
  return o;
}

Point View::convertPointToView(Point p, const View* view) const {
  Point inRoot = p + originInRoot();
  if (!view) return inRoot;
  return inRoot - view->originInRoot();
}

Point View::convertPointFromView(Point p, const View* view) const {
  // A null view means p is already in root coordinates.
  Point inRoot = view ? p + view->originInRoot() : p;
  return inRoot - originInRoot();
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
  // Only the origin converts; the conversion is a pure translation, so the size stays the same.
  return {convertPointToView(r.origin, view), r.size};
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
  return {convertPointFromView(r.origin, view), r.size};
}

void View::setNeedsLayout() {
  expectMainThread("View::setNeedsLayout");
  needsLayout_ = true;
  if (layoutQueued_) return;
  auto self = weak_from_this();
  if (self.expired()) return;  // not shared yet (in a constructor): the next call queues it
  layoutQueued_ = true;
  auto& p = pending();
  p.views.push_back(self);
  auto loop = RunLoop::main();
  // Posts only when no task is pending on this run loop; if the main loop has changed, it posts
  // again.
  if (p.postedTo.lock() != loop) {
    p.postedTo = loop;
    loop->post([] {
      // Reset before laying out, so a setNeedsLayout called during layout posts a fresh task.
      pending().postedTo.reset();
      layoutPendingViews();
    });
  }
}

void View::layoutPendingViews() {
  // Moved out, so views queued while this batch runs go into a fresh list for the next task.
  auto views = std::move(pending().views);
  pending().views.clear();
  for (auto& w : views) {
    if (auto v = w.lock()) {
      v->layoutQueued_ = false;
      // Lays out from the root down, so ancestors are placed before the view that asked.
      v->root()->layoutIfNeeded();
    }
  }
}

void View::layoutIfNeeded() {
  expectMainThread("View::layoutIfNeeded");
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    needsLayout_ = false;
    // Constraints first, so that a view's own layoutSubviews can still adjust what they placed.
    ConstraintSolver::apply(*this);
    layoutSubviews();
  }
  // Iterates over a copy because layoutSubviews may add or remove subviews.
  auto subs = subviews_;
  for (auto& v : subs) v->layoutIfNeeded();
}

void View::propagateTraitChange(View& root) {
  expectMainThread("View::propagateTraitChange");
  auto keep = root.weak_from_this().lock();
  root.traitCollectionDidChange();
  // The subviews as the view left them: a panel that closed a list or built anew passes on
  // to what shows now.
  const auto subs = root.subviews_;
  for (const auto& sub : subs) {
    // Skips subviews that an earlier trait change took out of this view.
    if (sub->superview_ == &root) propagateTraitChange(*sub);
  }
}

Size View::sizeThatFits(Size) const { return frame_.size; }

void View::sizeToFit() {
  Size s = sizeThatFits(frame_.size);
  setFrame({frame_.origin, s});
}

void View::applyAutoresizing(Size old) {
  double dw = frame_.size.width - old.width, dh = frame_.size.height - old.height;
  for (auto& v : subviews_) {
    unsigned m = v->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    Rect f = v->frame_;
    auto share = [](double delta, bool a, bool b, bool c, double wa, double wb, double wc,
                    double& da, double& db) {
      // Spread `delta` over the flexible parts in proportion to their current sizes
      // (equally when they are all zero).
      double total = (a ? wa : 0) + (b ? wb : 0) + (c ? wc : 0);
      int n = int(a) + int(b) + int(c);
      if (n == 0) return;
      auto part = [&](bool on, double w) {
        // Width grows by 30 with a flexible left margin of 10 and a flexible width of 50: the
        // total is 60, so the margin gains 5 and the width 25.
        return !on ? 0.0 : total > 0 ? delta * w / total : delta / n;
      };
      da = part(a, wa);
      db = part(b, wb);
      (void)part(c, wc);
    };
    double dl = 0, dwid = 0;
    // The third part is the space to the subview's right within the old width.
    share(dw, m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
          m & AutoresizingFlexibleRightMargin, f.origin.x, f.size.width, old.width - f.maxX(), dl,
          dwid);
    double dt = 0, dhei = 0;
    share(dh, m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
          m & AutoresizingFlexibleBottomMargin, f.origin.y, f.size.height, old.height - f.maxY(),
          dt, dhei);
    // setFrame on the subview autoresizes its own subviews in turn whenever its size changed.
    v->setFrame({f.origin.x + dl, f.origin.y + dt, f.size.width + dwid, f.size.height + dhei});
  }
}

void View::addConstraint(LayoutConstraintPtr constraint) {
  expectMainThread("View::addConstraint");
  if (!constraint) return;
  constraint->installedOn_ = this;
  constraints_.push_back(std::move(constraint));
  setNeedsLayout();
}

void View::removeConstraint(const LayoutConstraint* constraint) {
  auto removed = std::erase_if(constraints_, [&](const auto& c) {
    if (c.get() != constraint) return false;
    c->installedOn_.reset();
    return true;
  });
  if (removed) setNeedsLayout();
}

const std::any* View::associatedValue(std::string_view key) const {
  auto it = associated_.find(key);
  return it == associated_.end() ? nullptr : &it->second;
}

void View::animate(double duration, const std::function<void()>& changes,
                   const std::function<void(bool)>& completion, double delay) {
  // Nothing is animated: the call is recorded, the changes apply at once and completion is called
  // with true.
  animations().push_back({duration, delay});
  if (changes) changes();
  if (completion) completion(true);
}

const std::vector<AnimationRecord>& View::recordedAnimations() { return animations(); }

void View::clearRecordedAnimations() { animations().clear(); }

View::TreeCheck View::setTreeTeardownCheck(TreeCheck check) {
  // The swap installs the new check and hands back the previous one.
  std::swap(treeCheck(), check);
  return check;
}

}  // namespace pavona::platform
