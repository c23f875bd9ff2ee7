#pragma once

#include <functional>

namespace pavona {

/// Sizes of the nine-key keys, margins and candidate elements for this device, screen and
/// orientation, in points. Answers follow the running keyboard controller's orientation and
/// host flags at the moment of the call. Main thread only.
class KLSizeUtil {
 public:
  static double nineKeyWidth();
  static double ninekeyWidthSmall();
  static double nineKeyOptionWidth();
  static double nineKeyLeftMargin();
  static double firstCandidateWidth();
  static double verticalCandidateWidth();
  static double candidateExpandWidth();
  static double nineKeyWidthMargin();
  static double nineKeyHeightMargin() { return 4; }
  static double nineKeyTopMargin(bool ignored = false);
  static double firstCandidateHeight(bool landscape);
  static double candidateHeight();
  static double keyboardNormalHeight(bool landscape);
  static double nineKeyHeight(bool landscape);
  static double ninekeyOKButtonWidth() { return 0; }

  /// The width the proportional sizes scale from.
  static double referenceWidth();

  /// The answers of the running keyboard controller the sizes depend on. The controller
  /// installs its class operations here when its view loads; until then landscape is read
  /// from the main screen, the keyboard is not a phone application on a tablet, and the
  /// input view's size is the main screen's width by 0.
  struct HostState {
    std::function<bool()> landscape;
    std::function<bool()> isIphoneAppOnIpad;
    std::function<double()> currentInputViewHeight;
    std::function<double()> currentInputViewWidth;
  };
  static void setHostState(HostState state);
  static bool landscape();
  static bool isIphoneAppOnIpad();
  static double currentInputViewHeight();
  static double currentInputViewWidth();
};

}  // namespace pavona
