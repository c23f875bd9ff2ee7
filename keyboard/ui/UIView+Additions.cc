/*
 * Reads and writes view frames one edge or dimension at a time, and adds single Auto Layout
 * constraints. Each frame setter copies the frame, changes one value and calls setFrame once. Each
 * edge, size and center helper goes through add(), which ignores a null subview, turns off
 * autoresizing-mask translation and adds one Equal constraint with multiplier 1 to the receiver.
 * Width and height pin a constant with no second item. Edges and centers relate the subview's
 * attribute to the same attribute of the receiver, so the receiver must be owned by a
 * std::shared_ptr for shared_from_this to succeed.
 */
#include "keyboard/ui/UIView+Additions.h"

namespace pavona::UIViewAdditions {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;
using platform::Rect;

double top(const View& v) { return v.frame().y(); }
double left(const View& v) { return v.frame().x(); }
double bottom(const View& v) { return v.frame().y() + v.frame().height(); }
double right(const View& v) { return v.frame().x() + v.frame().width(); }
double width(const View& v) { return v.frame().width(); }
double height(const View& v) { return v.frame().height(); }

void setTop(View& v, double y) {
  Rect f = v.frame();
  v.setFrame({f.x(), y, f.width(), f.height()});
}
void setLeft(View& v, double x) {
  Rect f = v.frame();
  v.setFrame({x, f.y(), f.width(), f.height()});
}
void setBottom(View& v, double value) {
  Rect f = v.frame();
  // Example: a frame at y 10 with height 30 and a value of 100 moves to y 70.
  v.setFrame({f.x(), value - f.height(), f.width(), f.height()});
}
void setRight(View& v, double value) {
  Rect f = v.frame();
  // Example: a frame 50 wide and a value of 200 moves to x 150.
  v.setFrame({value - f.width(), f.y(), f.width(), f.height()});
}
void setWidth(View& v, double w) {
  Rect f = v.frame();
  v.setFrame({f.x(), f.y(), w, f.height()});
}
void setHeight(View& v, double h) {
  Rect f = v.frame();
  v.setFrame({f.x(), f.y(), f.width(), h});
}
// Moves the origin to (x, y) in one setFrame call and keeps the size.
void setOriginX(View& v, double x, double y) {
  Rect f = v.frame();
  v.setFrame({x, y, f.width(), f.height()});
}

namespace {

void add(View& receiver, const std::shared_ptr<View>& sub, LayoutAttribute attr, bool toReceiver,
         double value) {
  // A null subview adds nothing and raises no error.
  if (!sub) return;
  sub->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Only edge and center constraints name the receiver as the second item.
  std::shared_ptr<View> second = toReceiver ? receiver.shared_from_this() : nullptr;
  // A size constraint has no second item, so its attribute is NotAnAttribute and `value` is the
  // size itself.
  receiver.addConstraint(LayoutConstraint::make(sub, attr, LayoutRelation::Equal, second,
                                                toReceiver ? attr : LayoutAttribute::NotAnAttribute,
                                                1, value));
}

}  // namespace

void setWidthConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Width, false, value);
}
void setHeightConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Height, false, value);
}
void setLeftConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Left, true, value);
}
void setTopConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Top, true, value);
}
void setRightConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Right, true, value);
}
void setBottomConstraint(View& r, double value, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::Bottom, true, value);
}
void setCenterX(View& r, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::CenterX, true, 0);
}
void setCenterY(View& r, const std::shared_ptr<View>& sub) {
  add(r, sub, LayoutAttribute::CenterY, true, 0);
}

void setSpacingConstraint(View& r, double value, const std::shared_ptr<View>& leftView,
                          const std::shared_ptr<View>& rightView) {
  // Both views are needed; with either null, nothing is added.
  if (!leftView || !rightView) return;
  leftView->setTranslatesAutoresizingMaskIntoConstraints(false);
  r.addConstraint(LayoutConstraint::make(leftView, LayoutAttribute::Right, LayoutRelation::Equal,
                                         rightView, LayoutAttribute::Left, 1, value));
}

void setConstraints(View& r, const std::shared_ptr<View>& sub, double l, double t, double rt,
                    double b) {
  // Each call goes through add(), so a null `sub` leaves all four out.
  setLeftConstraint(r, l, sub);
  setTopConstraint(r, t, sub);
  setRightConstraint(r, rt, sub);
  setBottomConstraint(r, b, sub);
}

void setSubViewToFill(View& r, const std::shared_ptr<View>& sub) {
  // Zero constants pin each edge of `sub` to the same edge of the receiver.
  setConstraints(r, sub, 0, 0, 0, 0);
}

}  // namespace pavona::UIViewAdditions
