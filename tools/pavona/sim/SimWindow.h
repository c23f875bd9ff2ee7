#pragma once

#include <string>

#include "tools/pavona/sim/SimKeyboard.h"

namespace pavona::sim {

/// Shows the keyboard under a host text field in a desktop window and turns the mouse into
/// touches (a held button is a long press, a drag a swipe) and the computer keyboard's
/// letters, digits, space, return and backspace into taps on the keys that carry them. F2
/// turns the device; Escape or closing the window ends it. A key the keyboard does not have
/// is named in the title bar.
class SimWindow {
 public:
  /// Whether a window can be opened here (a display and SDL support); `why` says why not.
  static bool available(std::string* why);

  /// `scale` is window pixels per point; the window shrinks below it to fit the display.
  SimWindow(SimKeyboard& keyboard, double scale);

  /// The scale at which a `width` x `height` point window fits a display of that many pixels,
  /// never above `wanted`.
  static double fittingScale(double wanted, double width, double height, double displayWidth,
                             double displayHeight);
  /// Runs until the window is closed; the process exit code.
  int run();

 private:
  SimKeyboard& keyboard_;
  double scale_;
};

}  // namespace pavona::sim
