#pragma once

#include <cstdint>
#include <optional>

namespace pavona::platform {

/// An sRGB colour with alpha, each component 0..1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;

  /// Components given as 0..255 (the way the layouts name their colours).
  static Color rgb255(double r, double g, double b, double a = 1) {
    return {r / 255, g / 255, b / 255, a};
  }
  static Color white(double w, double a = 1) { return {w, w, w, a}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color redColor() { return {1, 0, 0, 1}; }
  static Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static Color blueColor() { return {0, 0, 1, 1}; }
  /// The system's tint (titles of alert buttons and system buttons): deep enough that its
  /// titles read at 4.5 : 1 on an alert's light grey.
  static Color systemBlue() { return rgb255(0, 109, 229); }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool isClear() const { return alpha <= 0; }
};

}  // namespace pavona::platform
