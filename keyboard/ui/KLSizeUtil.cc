/*
 * Works out key, margin and candidate sizes in points from the device type, the screen height, the
 * orientation and two answers supplied by the host controller. The host's orientation and
 * phone-on-tablet callbacks, and the input view's size callbacks, live in function-local statics
 * that their setters replace. While a callback is empty, its query falls back to the device or
 * screen values. Most widths go through proportional(), which scales referenceWidth() from a
 * 320-point base. referenceWidth() in turn depends on the phone-on-tablet flag and the input view
 * width, so installing those callbacks changes every proportional answer from then on.
 */
#include "keyboard/ui/KLSizeUtil.h"

#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

using platform::Screen;

// Created on first use and shared by landscape() and isIphoneAppOnIpad(); setHostState overwrites
// it in place.
KLSizeUtil::HostState& hostState() {
  static KLSizeUtil::HostState s;
  return s;
}

// True only when neither the orientation callback nor the device says landscape and the keyboard
// is not a phone application on a tablet.
bool portraitPhone() { return !KLSizeUtil::landscape() && !KLSizeUtil::isIphoneAppOnIpad(); }

// R x base / 320, except the fixed values of a portrait phone with a 736- or 667-point screen.
double proportional(double base, double at736, double at667) {
  if (portraitPhone() && KLDeviceUtil::screenHeight(736)) return at736;
  if (portraitPhone() && KLDeviceUtil::screenHeight(667)) return at667;
  // Example: a reference width of 568 with base 66 gives 568 * 66 / 320 = 117.15.
  return KLSizeUtil::referenceWidth() * base / 320;
}

}  // namespace

// Both callbacks are replaced together, so a state with one empty member sends that query back to
// its fallback.
void KLSizeUtil::setHostState(HostState state) { hostState() = std::move(state); }

bool KLSizeUtil::landscape() {
  // An empty std::function tests false, which is how an uninstalled callback is told apart from
  // one that answers false.
  if (hostState().landscape) return hostState().landscape();
  return KLDeviceUtil::isLandScape();
}

namespace {
struct InputViewSize {
  std::function<double()> height;
  std::function<double()> width;
};
InputViewSize& inputViewSize() {
  static InputViewSize size;
  return size;
}
}  // namespace

void KLSizeUtil::setInputViewSize(std::function<double()> height, std::function<double()> width) {
  // Replaces both callbacks at once; passing an empty one restores that dimension's fallback.
  inputViewSize() = {std::move(height), std::move(width)};
}

double KLSizeUtil::currentInputViewHeight() {
  if (inputViewSize().height) return inputViewSize().height();
  return 0;
}

double KLSizeUtil::currentInputViewWidth() {
  if (inputViewSize().width) return inputViewSize().width();
  // Fallback is the whole main screen width, not the application frame's.
  return platform::Screen::main().bounds().width();
}

bool KLSizeUtil::isIphoneAppOnIpad() {
  if (hostState().isIphoneAppOnIpad) return hostState().isIphoneAppOnIpad();
  return false;
}

double KLSizeUtil::referenceWidth() {
  // A phone application on a tablet (phone idiom on a tablet's hardware) is given the
  // tablet's width, its input view's: the sizes fill it. The tablet widths belong to the
  // tablet's own keyboard.
  const bool tablet = KLDeviceUtil::tabletIdiom();
  // Only a positive input view width is used; 0, which an unset or empty height-style callback
  // could give, falls through to the fixed widths below.
  if (!tablet && isIphoneAppOnIpad()) {
    if (const double width = currentInputViewWidth(); width > 0) return width;
  }
  int kind = KLDeviceUtil::currentDeviceType();
  // Tablet widths are fixed per device type: 102 gets 360, 101 gets 320, and any other tablet type
  // falls through to the application frame.
  if (tablet && kind == 102) return 360;
  if (tablet && kind == 101) return 320;
  platform::Rect app = Screen::main().applicationFrame();
  // A phone application on a tablet whose input view width was not positive gets 568 when its
  // frame is wider than tall, else 320.
  if (isIphoneAppOnIpad()) return app.width() > app.height() ? 568 : 320;
  return app.width();
}

double KLSizeUtil::nineKeyWidth() { return proportional(66, 87, 79); }
double KLSizeUtil::ninekeyWidthSmall() { return proportional(30, 41, 37.5); }
double KLSizeUtil::nineKeyOptionWidth() { return proportional(54, 70, 61); }
double KLSizeUtil::nineKeyLeftMargin() { return proportional(48, 67, 62); }
double KLSizeUtil::firstCandidateWidth() { return proportional(116, 154, 141); }
double KLSizeUtil::verticalCandidateWidth() { return proportional(39, 59.3, 55); }
// Example: a reference width of 320 gives 80.
double KLSizeUtil::candidateExpandWidth() { return referenceWidth() / 4; }

double KLSizeUtil::nineKeyWidthMargin() {
  // Only a portrait phone with a 736- or 667-point screen gets the narrower margin of 4.
  if (landscape() || isIphoneAppOnIpad()) return 6;
  if (KLDeviceUtil::screenHeight(736) || KLDeviceUtil::screenHeight(667)) return 4;
  return 6;
}

// The argument is not read.
double KLSizeUtil::nineKeyTopMargin(bool) {
  // The tablet idiom is checked before the phone-on-tablet flag, so a tablet-idiom keyboard gets
  // 54 even with the flag set.
  if (KLDeviceUtil::tabletIdiom()) return 54;
  if (isIphoneAppOnIpad()) return 44;
  if (KLDeviceUtil::screenHeight(667)) return 49;
  if (KLDeviceUtil::screenHeight(736)) return 51;
  return 44;
}

double KLSizeUtil::firstCandidateHeight(bool land) {
  if (KLDeviceUtil::tabletIdiom()) return KLDeviceUtil::isiPad() ? 105 : 114;
  if (portraitPhone()) {
    if (KLDeviceUtil::screenHeight(736)) return 109;
    if (KLDeviceUtil::screenHeight(667)) return 106;
    return 95;
  }
  // Past the portrait branch, 667- and 736-point screens keep fixed heights in landscape too;
  // `land` only chooses between 80 and 95 for the remaining cases.
  if (isIphoneAppOnIpad()) return land ? 80 : 95;
  if (KLDeviceUtil::screenHeight(667)) return 106;
  if (KLDeviceUtil::screenHeight(736)) return 108;
  return land ? 80 : 95;
}

double KLSizeUtil::candidateHeight() {
  if (isIphoneAppOnIpad()) return 40;
  if (KLDeviceUtil::screenHeight(667)) return 45;
  if (KLDeviceUtil::screenHeight(736)) return 47;
  return 40;
}

double KLSizeUtil::keyboardNormalHeight(bool land) {
  // Orientation is only consulted for phone-on-tablet keyboards and screens other than 667 or 736
  // points.
  if (isIphoneAppOnIpad()) return land ? 201 : 253;
  if (KLDeviceUtil::screenHeight(667)) return 280;
  if (KLDeviceUtil::screenHeight(736)) return 288;
  return land ? 201 : 253;
}

double KLSizeUtil::nineKeyHeight(bool land) {
  // Screen height is tested before orientation, so 736- and 667-point screens get 58 and 57 in
  // either orientation.
  if (KLDeviceUtil::screenHeight(736)) return 58;
  if (KLDeviceUtil::screenHeight(667)) return 57;
  if (portraitPhone()) return 51;
  return land ? 36 : 51;
}

}  // namespace pavona
