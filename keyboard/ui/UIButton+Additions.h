/*
 * Each helper forwards to a single Button setter with one fixed control state and moves the given
 * title or image into it. None of them reads or changes any other state's value. Titles come in
 * normal, highlighted and selected forms only, while images and background images also have a
 * disabled form.
 */
#pragma once
// One-line setters of a button's title, image and background image for one state.

#include <string>

#include "platform/Button.h"

namespace pavona::UIButtonAdditions {

using platform::Button;
using platform::ImagePtr;

// Moving the title into setTitle avoids a second copy of the string.
inline void setNormalTitle(Button& b, std::string t) {
  b.setTitle(std::move(t), platform::ControlStateNormal);
}
inline void setHighlightedTitle(Button& b, std::string t) {
  b.setTitle(std::move(t), platform::ControlStateHighlighted);
}
inline void setSelectedTitle(Button& b, std::string t) {
  b.setTitle(std::move(t), platform::ControlStateSelected);
}
inline void setNormalImage(Button& b, ImagePtr i) {
  b.setImage(std::move(i), platform::ControlStateNormal);
}
inline void setHighlightedImage(Button& b, ImagePtr i) {
  b.setImage(std::move(i), platform::ControlStateHighlighted);
}
inline void setSelectedImage(Button& b, ImagePtr i) {
  b.setImage(std::move(i), platform::ControlStateSelected);
}
// There is no disabled title setter here, so a disabled title comes from whatever the button shows
// by default.
inline void setDisabledImage(Button& b, ImagePtr i) {
  b.setImage(std::move(i), platform::ControlStateDisabled);
}
// Background images are set through a separate setter, so they coexist with the foreground image
// for the same state.
inline void setNormalBackgroundImage(Button& b, ImagePtr i) {
  b.setBackgroundImage(std::move(i), platform::ControlStateNormal);
}
inline void setHighlightedBackgroundImage(Button& b, ImagePtr i) {
  b.setBackgroundImage(std::move(i), platform::ControlStateHighlighted);
}
inline void setSelectedBackgroundImage(Button& b, ImagePtr i) {
  b.setBackgroundImage(std::move(i), platform::ControlStateSelected);
}
inline void setDisabledBackgroundImage(Button& b, ImagePtr i) {
  b.setBackgroundImage(std::move(i), platform::ControlStateDisabled);
}

}  // namespace pavona::UIButtonAdditions
