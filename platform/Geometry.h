#pragma once
// Points, sizes, rectangles and edge insets in points (double precision), as the views and
// their layouts use them.

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavona::platform {

/// The tolerance the layouts use when they compare screen heights and other derived values.
inline constexpr double kLayoutEpsilon = std::numeric_limits<double>::epsilon();

/// |a - b| within `epsilon` (the layouts' double-precision epsilon unless given).
inline bool nearlyEqual(double a, double b, double epsilon = kLayoutEpsilon) {
  return std::fabs(a - b) <= epsilon;
}

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  bool operator==(const Rect&) const = default;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  /// Half-open: the right and bottom edges are outside, as on the phone.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  bool intersects(const Rect& o) const {
    return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() &&
           minY() < o.maxY() && o.minY() < maxY();
  }
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  /// Grows (negative values shrink) by `dx` on the left and right and `dy` on top and bottom.
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom};
  }
  /// Every value within `epsilon`; layouts that compute frames compare them this way.
  bool nearlyEquals(const Rect& o, double epsilon = 1e-9) const {
    return nearlyEqual(origin.x, o.origin.x, epsilon) &&
           nearlyEqual(origin.y, o.origin.y, epsilon) &&
           nearlyEqual(size.width, o.size.width, epsilon) &&
           nearlyEqual(size.height, o.size.height, epsilon);
  }
};

}  // namespace pavona::platform
