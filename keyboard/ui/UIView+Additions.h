#pragma once
// Frame accessors and one-constraint layout helpers that every view answers.

#include <memory>

#include "platform/View.h"

namespace pavona::UIViewAdditions {

using platform::View;

/// Points, on the view's frame; each setter keeps the other frame values and goes through
/// setFrame (so views that lay themselves out on a frame change do so).
double top(const View& v);
void setTop(View& v, double y);
double left(const View& v);
void setLeft(View& v, double x);
/// origin y + height; the setter moves the view so that its bottom edge is at `value`.
double bottom(const View& v);
void setBottom(View& v, double value);
/// origin x + width; the setter moves the view so that its right edge is at `value`.
double right(const View& v);
void setRight(View& v, double value);
double width(const View& v);
void setWidth(View& v, double w);
double height(const View& v);
void setHeight(View& v, double h);
void setOriginX(View& v, double x, double y);

// Constraint helpers: each turns off `sub`'s autoresizing-mask constraints and adds one
// equality constraint (multiplier 1) to `receiver`. Right and bottom constants are added,
// not subtracted: an inset of 8 from the right edge takes -8.
void setWidthConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setHeightConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setLeftConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setTopConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setRightConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setBottomConstraint(View& receiver, double value, const std::shared_ptr<View>& sub);
void setCenterX(View& receiver, const std::shared_ptr<View>& sub);
void setCenterY(View& receiver, const std::shared_ptr<View>& sub);
/// leftView.right = rightView.left + value (only leftView's conversion is turned off).
void setSpacingConstraint(View& receiver, double value, const std::shared_ptr<View>& leftView,
                          const std::shared_ptr<View>& rightView);
/// The four edge constraints, in the order left, top, right, bottom.
void setConstraints(View& receiver, const std::shared_ptr<View>& sub, double left, double top,
                    double right, double bottom);
void setSubViewToFill(View& receiver, const std::shared_ptr<View>& sub);

}  // namespace pavona::UIViewAdditions
