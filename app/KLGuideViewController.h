#pragma once

#include "app/AppPage.h"

namespace pavona {

/// How to turn the keyboard on: one tall picture scaled to the page's width, opened at its top
/// or, with `scrollToLast`, at its last screen, which begins at the top of a step.
class KLGuideViewController : public AppPage {
 public:
  void loadView() override;

  bool scrollToLast() const { return scrollToLast_; }
  /// Set before the page is shown: the layout is made once, when the view loads.
  void setScrollToLast(bool s) { scrollToLast_ = s; }

  /// The picture "teach_pic" shows the steps one under another, each of the same height.
  static constexpr int kPictureSteps = 5;

  /// Height of a `picture` scaled to `width`, and the offset that shows its last screen in a
  /// view `viewHeight` high (never above the top), from the top of the step it starts in.
  static double scaledHeight(platform::Size picture, double width);
  static double lastScreenOffset(platform::Size picture, double width, double viewHeight);

 private:
  bool scrollToLast_ = false;
};

}  // namespace pavona
