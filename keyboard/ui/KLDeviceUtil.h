#pragma once

#include <string_view>

#include "platform/Geometry.h"

namespace pavona {

/// What kind of device the keyboard runs on, from the hardware model string, and whether
/// the screen is turned. Kinds: 1 to 4 phones, 101 full-size iPad, 102 iPad mini. Main
/// thread only.
class KLDeviceUtil {
 public:
  /// The kind of this device, worked out on first use and kept for the process.
  static int currentDeviceType();
  /// The kind a model string gives; the simulator strings ("i386", "x86_64") are told apart
  /// by the main screen's bounds.
  static int deviceTypeFor(std::string_view model, platform::Size screenBounds);
  static bool isiPad() { return currentDeviceType() == 101; }
  static bool isiPadMini() { return currentDeviceType() == 102; }
  static bool isiPhone4() { return currentDeviceType() == 1; }
  static bool isiPhone5() { return currentDeviceType() == 2; }
  static bool isiPhone6() { return currentDeviceType() == 3; }
  static bool isiPhone6Plus() { return currentDeviceType() == 4; }
  /// The main screen's bounds are wider than high.
  static bool isLandScape();

  /// Tests that switch devices: forget the kept kind.
  static void resetForTesting();
};

}  // namespace pavona
