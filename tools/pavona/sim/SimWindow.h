#pragma once

#include <string>
#include <string_view>

#include "tools/pavona/sim/SimKeyboard.h"

namespace pavona::sim {

/// Shows the keyboard under a host text field in a desktop window and turns the mouse into
/// touches (a held button is a long press, a drag a swipe) and what the computer keyboard
/// types (letters, digits, characters), space, return and backspace into taps on the keys that
/// carry them. F2 turns the device; F3, or a click on the text field, shows the keyboard again
/// once its hide key put it away; Escape or closing the window ends it. A character the
/// keyboard has no key for, or a key held with ctrl, alt or the system key, does nothing and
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
  /// Where a window at `window` (pixels) goes so that it lies on the `usable` part of the
  /// display: moved left and up as far as it runs over, never past the left or top edge.
  static platform::Rect keptOnDisplay(const platform::Rect& window, const platform::Rect& usable);
  /// The window's title after a key the keyboard did not take, `said` naming it (empty once
  /// a key works): one line without control characters, whatever the key or text.
  static std::string title(std::string_view said);
  /// Runs until the window is closed; the process exit code.
  int run();

 private:
  SimKeyboard& keyboard_;
  double scale_;
};

}  // namespace pavona::sim
