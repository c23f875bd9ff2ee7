#pragma once

#include <memory>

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

/// A recorded layout constraint: item1.attr1 (relation) multiplier * item2.attr2 + constant.
/// There is no solver; layouts place views with frames, tests read the constraints, and the
/// keyboard host applies the height constraint of the keyboard's root view.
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
  void setConstant(double c) { constant_ = c; }
  /// 1000 is required; the keyboard's height constraint uses 999.
  double priority() const { return priority_; }
  void setPriority(double p) { priority_ = p; }
  bool isActive() const { return active_; }
  void setActive(bool a) { active_ = a; }

 private:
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
