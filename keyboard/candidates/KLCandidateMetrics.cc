#include "keyboard/candidates/KLCandidateMetrics.h"

#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Geometry.h"
#include "platform/Screen.h"

namespace pavona::KLCandidateMetrics {

bool screenHeightIs(double height) {
  return platform::nearlyEqual(platform::Screen::main().bounds().height(), height);
}

bool isPadIdiom() { return platform::Device::current().isPad(); }

bool isIphoneAppOnIpad() { return KLSizeUtil::isIphoneAppOnIpad(); }

double rowHeight() {
  if (isPadIdiom()) return 50;
  if (isIphoneAppOnIpad()) return 40;
  if (screenHeightIs(667)) return 45;
  if (screenHeightIs(736)) return 47;
  return 40;
}

double barWidth() { return KLSizeUtil::referenceWidth(); }

double onePixel() { return platform::Screen::main().onePixel(); }

}  // namespace pavona::KLCandidateMetrics
