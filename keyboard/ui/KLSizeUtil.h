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

  /// The one width a key panel and everything laid over it (candidate bar, numeric panel,
  /// expression tabs, pop-ups, hints) is laid out at, and the width the proportional sizes
  /// scale from: the input view's for a phone application on a tablet, the narrow key panel's
  /// inside a tablet's own keyboard, the screen's on a phone.
  static double referenceWidth();

  /// The answers of the running keyboard controller the sizes depend on. The controller
  /// installs its class operations here when its view loads; until then landscape is read
  /// from the main screen and the keyboard is not a phone application on a tablet.
  struct HostState {
    std::function<bool()> landscape;
    std::function<bool()> isIphoneAppOnIpad;
  };
  static void setHostState(HostState state);
  /// The input view's current size, from the running controller; until it sets them the
  /// height is 0 and the width the main screen's.
  static void setInputViewSize(std::function<double()> height, std::function<double()> width);
  static bool landscape();
  static bool isIphoneAppOnIpad();
  static double currentInputViewHeight();
  static double currentInputViewWidth();
};

}  // namespace pavona
