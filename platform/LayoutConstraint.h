#pragma once

#include <memory>

#include "platform/Tracked.h"

namespace pavona::platform {

class View;

enum class LayoutAttribute {
  NotAnAttribute,
  Left,
  Right,
  Top,
  Bottom,
  Width,
  Height,
  CenterX,
  CenterY
};
enum class LayoutRelation { LessThanOrEqual, Equal, GreaterThanOrEqual };

/// A layout constraint: item1.attr1 (relation) multiplier * item2.attr2 + constant. The view
/// it is added to applies its equalities when it lays out (ConstraintSolver); changing the
/// constant, priority or activity asks that view for layout again. Constraints about a view
/// alone (the keyboard's height) are left to whoever sizes that view: the keyboard host
/// applies the height constraint of the keyboard's root view.
class LayoutConstraint {
 public:
  LayoutConstraint(std::shared_ptr<View> firstItem, LayoutAttribute firstAttribute,
                   LayoutRelation relation, std::shared_ptr<View> secondItem,
                   LayoutAttribute secondAttribute, double multiplier, double constant)
      : first_(firstItem),
        firstAttribute_(firstAttribute),
        relation_(relation),
        second_(secondItem),
        secondAttribute_(secondAttribute),
        multiplier_(multiplier),
        constant_(constant) {}

  static std::shared_ptr<LayoutConstraint> make(std::shared_ptr<View> firstItem,
                                                LayoutAttribute firstAttribute,
                                                LayoutRelation relation,
                                                std::shared_ptr<View> secondItem,
                                                LayoutAttribute secondAttribute, double multiplier,
                                                double constant) {
    return std::make_shared<LayoutConstraint>(firstItem, firstAttribute, relation, secondItem,
                                              secondAttribute, multiplier, constant);
  }

  std::shared_ptr<View> firstItem() const { return first_.lock(); }
  std::shared_ptr<View> secondItem() const { return second_.lock(); }
  LayoutAttribute firstAttribute() const { return firstAttribute_; }
  LayoutAttribute secondAttribute() const { return secondAttribute_; }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double c);
  /// 1000 is required; the keyboard's height constraint uses 999.
  double priority() const { return priority_; }
  void setPriority(double p);
  bool isActive() const { return active_; }
  void setActive(bool a);

 private:
  friend class View;
  void changed();

  TrackedRef<View> installedOn_;
  std::weak_ptr<View> first_;
  LayoutAttribute firstAttribute_;
  LayoutRelation relation_;
  std::weak_ptr<View> second_;
  LayoutAttribute secondAttribute_;
  double multiplier_;
  double constant_;
  double priority_ = 1000;
  bool active_ = true;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

}  // namespace pavona::platform
