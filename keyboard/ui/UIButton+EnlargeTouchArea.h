#pragma once
// A larger touch area for a button than its bounds (keys of the 26-key panel, close buttons
// of the pop-ups).

#include "platform/Button.h"

namespace pavona::UIButtonEnlargeTouchArea {

/// Stores the four margins on the button and makes its hit test use the grown rectangle.
void setEnlargeEdge(platform::Button& button, float top, float right, float bottom, float left);
/// The bounds grown by the stored margins (x - left, y - top, width + left + right,
/// height + top + bottom); the bounds when no margins are stored.
platform::Rect enlargedRect(const platform::Button& button);
/// The button's hit test: the ordinary one while the enlarged rectangle equals the bounds;
/// otherwise the button itself for a point in the enlarged rectangle, else nothing. A hidden,
/// disabled, non-interactive or transparent button takes no point at all.
platform::View* hitTest(platform::Button& button, platform::Point point,
                        const platform::Event* event);

}  // namespace pavona::UIButtonEnlargeTouchArea
