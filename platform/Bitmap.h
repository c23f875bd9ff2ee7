#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pavona::platform {

/// Pixels: premultiplied ARGB in native byte order (cairo's ARGB32), row by row, with no
/// padding between rows.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace pavona::platform
