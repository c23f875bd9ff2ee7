/*
 * Works out the candidate row height, the bar width and the hairline from device checks on every
 * call. rowHeight tests in order, so the tablet idiom and the phone-on-tablet case take precedence
 * over screen height.
 */
#include "keyboard/candidates/KLCandidateMetrics.h"

#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"

namespace pavona::KLCandidateMetrics {

bool isIphoneAppOnIpad() { return KLSizeUtil::isIphoneAppOnIpad(); }

double rowHeight() {
  if (KLDeviceUtil::tabletIdiom()) return 50;
  if (isIphoneAppOnIpad()) return 40;
  if (KLDeviceUtil::screenHeight(667)) return 45;
  if (KLDeviceUtil::screenHeight(736)) return 47;
  return 40;
}

double barWidth() { return KLSizeUtil::referenceWidth(); }

double onePixel() { return platform::Screen::main().onePixel(); }

}  // namespace pavona::KLCandidateMetrics
