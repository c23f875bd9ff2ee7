#pragma once

#include "app/AppPage.h"

namespace pavona {

/// How to turn the keyboard on: one tall picture scaled to the page's width, opened at its top
/// or, with `scrollToLast`, at its last screen.
class KLGuideViewController : public AppPage {
 public:
  void loadView() override;

  bool scrollToLast() const { return scrollToLast_; }
  /// Set before the page is shown: the layout is made once, when the view loads.
  void setScrollToLast(bool s) { scrollToLast_ = s; }

  /// Height of a `picture` scaled to `width`, and the offset that shows its last screen in a
  /// view `viewHeight` high (never above the top).
  static double scaledHeight(platform::Size picture, double width);
  static double lastScreenOffset(platform::Size picture, double width, double viewHeight);

 private:
  bool scrollToLast_ = false;
};

}  // namespace pavona
