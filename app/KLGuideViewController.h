#pragma once

#include "app/AppPage.h"

namespace pavona {

/// How to turn the keyboard on: one tall picture scaled to the page's width, opened at its top
/// or, with `scrollToLast`, at its last screen: the last step whole, never past the picture's
/// end, its top edge on a blank row of the picture.
class KLGuideViewController : public AppPage {
 public:
  void loadView() override;

  bool scrollToLast() const { return scrollToLast_; }
  /// Set before the page is shown: the layout is made once, when the view loads.
  void setScrollToLast(bool s) { scrollToLast_ = s; }

  /// The picture "teach_pic" shows the steps one under another, each of the same height.
  static constexpr int kPictureSteps = 5;
  /// A step of "teach_pic" drawn 300 high: its rows that are blank across the picture's width
  /// (above the number, between title and card, between card and arrow, below the arrow; the
  /// last step has no arrow), the first blank row under its card, and the row where the other
  /// steps' arrows begin: the last screen shows the last step down to there at least.
  static constexpr double kStepRows = 300;
  struct BlankRows {
    double from, to;
  };
  static constexpr BlankRows kBlankRows[] = {{0, 30}, {70, 98}, {157, 212}, {278, 300}};
  static constexpr double kLastStepBlankFrom = 157;
  static constexpr double kLastStepEnd = 212;

  /// Height of a `picture` scaled to `width`, and the offset that shows its last screen in a
  /// view `viewHeight` high: below the last card the room the other steps leave below theirs
  /// (at most a fifth of the view), and little more than a blank row at the top allows, never
  /// above the top nor below the picture's end.
  static double scaledHeight(platform::Size picture, double width);
  static double lastScreenOffset(platform::Size picture, double width, double viewHeight);

 private:
  bool scrollToLast_ = false;
};

}  // namespace pavona
