/*
 * Each setter stores its value, then asks the view the constraint is installed on, when there is
 * one, to lay out again.
 */
#include "platform/LayoutConstraint.h"

#include "platform/View.h"

namespace pavona::platform {

void LayoutConstraint::setConstant(double c) {
  constant_ = c;
  changed();
}

void LayoutConstraint::setPriority(double p) {
  priority_ = p;
  changed();
}

void LayoutConstraint::setActive(bool a) {
  active_ = a;
  changed();
}

void LayoutConstraint::changed() {
  if (auto* view = installedOn_.get()) view->setNeedsLayout();
}

}  // namespace pavona::platform
