#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace pavona::platform {

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
inline bool isLandscape(Orientation o) {
  return o == Orientation::LandscapeLeft || o == Orientation::LandscapeRight;
}

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

/// A device the tests and screenshots can pretend to be: hardware model string, idiom,
/// portrait screen size in points, scale and system version. `hostKeyboardWidth` is the
/// width the host gives the keyboard in portrait and landscape when it differs from the
/// screen's (a phone application running on a tablet).
struct DeviceProfile {
  std::string name;
  std::string model;  // the "hw.machine" value
  UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
  Size portraitSize;
  double scale = 2;
  double systemVersion = 8.0;
  std::optional<std::pair<double, double>> hostKeyboardWidth;

  static DeviceProfile iPhone4s();     // 320 x 480
  static DeviceProfile iPhone5();      // 320 x 568
  static DeviceProfile iPhone6();      // 375 x 667
  static DeviceProfile iPhone6Plus();  // 414 x 736, scale 3
  static DeviceProfile iPad();         // 768 x 1024, full-size
  static DeviceProfile iPadMini();     // 768 x 1024, mini
  /// A phone application on a full-size tablet: phone idiom and a 320 x 568 screen, while the
  /// host gives the keyboard the tablet's width.
  static DeviceProfile iPhoneAppOnIpad();
  /// The same screen as `base`, with the simulator's model string ("x86_64").
  static DeviceProfile simulator(DeviceProfile base);
  static std::vector<DeviceProfile> all();
};

/// The main screen: bounds follow the orientation (wider than high in landscape); the
/// application frame is the bounds (a keyboard has no status bar). Main thread only.
class Screen {
 public:
  /// The current environment's screen.
  static const Screen& main();

  Rect bounds() const;
  Rect applicationFrame() const { return bounds(); }
  double scale() const { return scale_; }
  Orientation orientation() const { return orientation_; }
  /// 1 / scale: a hairline.
  double onePixel() const { return 1.0 / scale_; }

 private:
  friend class Environment;
  Size portraitSize_{320, 568};
  double scale_ = 2;
  Orientation orientation_ = Orientation::Portrait;
};

/// The device: hardware model string, user-interface idiom, system version.
class Device {
 public:
  static const Device& current();

  const std::string& model() const { return model_; }
  UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  bool isPad() const { return idiom_ == UserInterfaceIdiom::Pad; }
  double systemVersion() const { return systemVersion_; }

 private:
  friend class Environment;
  std::string model_ = "iPhone5,2";
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  double systemVersion_ = 8.0;
};

/// What the keyboard finds itself running on: device, screen, orientation and full access.
/// Tests set it up with apply(profile) and reset() it afterwards. Main thread only.
class Environment {
 public:
  /// Pretends to be `profile`, in portrait.
  static void apply(const DeviceProfile& profile);
  /// Back to the default (iPhone 5, portrait).
  static void reset();
  static const DeviceProfile& profile();

  /// Turns the device; a change posts kOrientationDidChangeNotification, as the device
  /// itself does, whatever the keyboard makes of it.
  static void setOrientation(Orientation orientation);
  static Orientation orientation();
  static constexpr const char* kOrientationDidChangeNotification =
      "UIDeviceOrientationDidChangeNotification";

  /// Width the host gives the keyboard in the current orientation.
  static double hostKeyboardWidth();

  /// Full access: the keyboard can list the app-group container shared with the
  /// application. Turning it off moves the container out of sight (its contents are kept and
  /// come back when it is turned on again).
  static void setFullAccess(bool granted);
  static bool fullAccess();

 private:
  static Screen& screen();
  static Device& device();
  friend class Screen;
  friend class Device;
};

}  // namespace pavona::platform
