#pragma once

#include <string>

#include "tools/pavona/sim/SimKeyboard.h"

namespace pavona::sim {

/// Shows the keyboard under a host text field in a desktop window and turns the mouse into
/// touches (a held button is a long press, a drag a swipe) and the computer keyboard's
/// letters, digits, space, return and backspace into taps on the keys that carry them. F2
/// turns the device; Escape or closing the window ends it.
class SimWindow {
 public:
  /// Whether a window can be opened here (a display and SDL support); `why` says why not.
  static bool available(std::string* why);

  SimWindow(SimKeyboard& keyboard, double scale);
  /// Runs until the window is closed; the process exit code.
  int run();

 private:
  SimKeyboard& keyboard_;
  double scale_;
};

}  // namespace pavona::sim
