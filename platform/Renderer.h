#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Image.h"

namespace pavona::platform {

class View;

/// Paints a view tree with cairo and pango, for people to look at: frames, background
/// colours, alpha, clipping, borders and corner radii, layer sublayers, images (stretched
/// between their cap insets), labels and attributed text in the installed CJK font with
/// colour emoji, and whatever views draw themselves. Hidden views are skipped. Main thread.
class Renderer {
 public:
  /// The view (at its own size, its frame origin ignored) at `scale` pixels per point
  /// (0: the screen's scale), over `background` (clear when none).
  static Bitmap render(const View& view, double scale = 0,
                       std::optional<Color> background = std::nullopt);
  /// The same, as PNG bytes; std::nullopt when the view is empty or cairo fails.
  static std::optional<std::string> pngData(const View& view, double scale = 0,
                                            std::optional<Color> background = std::nullopt);
  /// Writes the PNG; false and a log line on failure.
  static bool writePng(const View& view, const std::filesystem::path& path, double scale = 0,
                       std::optional<Color> background = std::nullopt);
  /// The view as an image (a picture saved to the photo album).
  static ImagePtr snapshot(const View& view, double scale = 0);
};

}  // namespace pavona::platform
