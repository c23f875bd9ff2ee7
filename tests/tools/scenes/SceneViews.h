// What the scene sweeps ask of a view: whether a person sees it, and whether it hides what
// lies under it; and the name a device's sweep goes by.
#pragma once

#include <cctype>
#include <string>

#include "platform/ImageView.h"
#include "platform/View.h"

namespace pavona::scenes {

inline bool shown(const platform::View& view) { return !view.isHidden() && view.alpha() > 0.01; }

// Whether `view` and all its ancestors up to `top` are shown.
inline bool shownUpTo(const platform::View& view, const platform::View& top) {
  for (const platform::View* v = &view; v != nullptr; v = v->superview()) {
    if (!shown(*v)) return false;
    if (v == &top) return true;
  }
  return true;
}

// Whether `view` paints a ground of its own that hides what lies under it.
inline bool paintsGround(const platform::View& view) {
  if (view.backgroundColor().alpha > 0.01) return true;
  if (const auto* image = dynamic_cast<const platform::ImageView*>(&view))
    return image->image() != nullptr;
  return false;
}

// A device's name as a test name (letters and digits; the rest become _).
inline std::string testNameOf(const std::string& device) {
  std::string name;
  for (char c : device) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace pavona::scenes
