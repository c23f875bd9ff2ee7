/*
 * Grows a button's touch area by storing four float margins as associated values under fixed keys
 * and installing a hit-test override that calls hitTest. hitTest asks enlargedRect for the grown
 * rectangle, and enlargedRect reads the margins back through edge(). If any margin is absent or
 * not a float, the rectangle stays equal to the bounds and the ordinary hit test is used.
 */
#include <any>
#include <array>

#include "keyboard/ui/UIButton+EnlargeTouchArea.h"

namespace pavona::UIButtonEnlargeTouchArea {

using platform::Button;
using platform::Rect;

namespace {

// Index order top, right, bottom, left; edge() indices in enlargedRect and the value array in
// setEnlargeEdge follow it.
constexpr const char* kKeys[4] = {"enlargeEdge.top", "enlargeEdge.right", "enlargeEdge.bottom",
                                  "enlargeEdge.left"};

std::optional<float> edge(const Button& b, int i) {
  const std::any* v = b.associatedValue(kKeys[i]);
  if (!v) return std::nullopt;
  // The pointer form of any_cast gives null for a value stored under another type, such as a
  // double, so such a margin counts as absent.
  if (const float* f = std::any_cast<float>(v)) return *f;
  return std::nullopt;
}

}  // namespace

void setEnlargeEdge(Button& button, float top, float right, float bottom, float left) {
  std::array<float, 4> values{top, right, bottom, left};
  for (int i = 0; i < 4; ++i) button.setAssociatedValue(kKeys[i], values[i]);
  button.setHitTestOverride([](platform::View& self, platform::Point p, const platform::Event* e) {
    return hitTest(static_cast<Button&>(self), p, e);
  });
}

Rect enlargedRect(const Button& button) {
  auto t = edge(button, 0), r = edge(button, 1), b = edge(button, 2), l = edge(button, 3);
  Rect bounds = button.bounds();
  // All four margins must be present. Example: bounds (0, 0, 40, 40) with top 5, right 3, bottom
  // 5, left 3 give (-3, -5, 46, 50).
  if (!t || !r || !b || !l) return bounds;
  return {bounds.x() - *l, bounds.y() - *t, bounds.width() + *l + *r, bounds.height() + *t + *b};
}

platform::View* hitTest(Button& button, platform::Point point, const platform::Event* event) {
  Rect rect = enlargedRect(button);
  // All-zero margins give a rectangle equal to the bounds, so such a button keeps the ordinary hit
  // test.
  if (rect == button.bounds()) return button.defaultHitTest(point, event);
  // A hidden key (the "@" key in Chinese mode) or a disabled one must not take touches meant
  // for the keys around it.
  if (button.isHidden() || !button.isUserInteractionEnabled() || !button.isEnabled() ||
      button.alpha() < 0.01)
    return nullptr;
  return rect.contains(point) ? &button : nullptr;
}

}  // namespace pavona::UIButtonEnlargeTouchArea
