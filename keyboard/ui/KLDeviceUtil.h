#pragma once

#include <string_view>

#include "platform/Geometry.h"

namespace pavona {

/// What kind of device the keyboard runs on, from the hardware model string, and whether
/// the screen is turned. Kinds: 1 to 4 phones, 101 full-size iPad, 102 iPad mini. Main
/// thread only.
class KLDeviceUtil {
 public:
  /// The device kinds currentDeviceType answers (stored and compared as plain ints).
  enum DeviceType : int {
    kIPhone4 = 1,  // 320 x 480, iPods up to the fourth
    kIPhone5 = 2,  // 320 x 568; also unknown phones
    kIPhone6 = 3,
    kIPhone6Plus = 4,
    kIPad = 101,
    kIPadMini = 102,
  };
  /// The kind of this device, worked out on first use and kept for the process.
  static int currentDeviceType();
  /// The kind a model string gives; the simulator strings ("i386", "x86_64") are told apart
  /// by the main screen's bounds.
  static int deviceTypeFor(std::string_view model, platform::Size screenBounds);
  static bool isiPad() { return currentDeviceType() == kIPad; }
  static bool isiPadMini() { return currentDeviceType() == kIPadMini; }
  static bool isiPhone4() { return currentDeviceType() == kIPhone4; }
  static bool isiPhone5() { return currentDeviceType() == kIPhone5; }
  static bool isiPhone6() { return currentDeviceType() == kIPhone6; }
  static bool isiPhone6Plus() { return currentDeviceType() == kIPhone6Plus; }
  /// The main screen's bounds are wider than high.
  static bool isLandScape();
  /// The device reports the tablet user-interface idiom (true for a phone app on a tablet too).
  static bool tabletIdiom();
  /// The main screen's bounds are `height` points high (within the layouts' epsilon).
  static bool screenHeight(double height);

  /// Tests that switch devices: forget the kept kind.
  static void resetForTesting();
};

}  // namespace pavona
