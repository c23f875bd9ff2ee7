// How far two pictures differ, with room for anti-aliasing: text set at another sub-pixel
// place shades its edges a little differently, a moved or resized view changes whole areas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Bitmap.h"

namespace pavona::testing_support {

// A pixel differs when a channel differs by more than this; a picture differs when more than
// `kDifferingShare` of its pixels do.
inline constexpr int kChannelSlack = 48;
inline constexpr double kDifferingShare = 0.002;

// The share of pixels that differ, 1 when the sizes differ.
inline double differingShare(const platform::Bitmap& a, const platform::Bitmap& b) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const std::uint32_t p = a.pixels[i], q = b.pixels[i];
    for (int shift = 0; shift < 32; shift += 8) {
      if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > kChannelSlack) {
        ++differing;
        break;
      }
    }
  }
  return double(differing) / double(a.pixels.size());
}

}  // namespace pavona::testing_support
