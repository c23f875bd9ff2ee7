// What the scene sweeps ask of a view: whether a person sees it, and whether it hides what
// lies under it; the name a device's sweep goes by, and the walk over its scenes.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Color.h"
#include "platform/ImageView.h"
#include "platform/Scene.h"
#include "platform/Utf.h"
#include "platform/View.h"
#include "tools/pavona/scenes/Scenes.h"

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

// Relative luminance and contrast as the web's accessibility guidelines define them.
inline double luminance(const platform::Color& c) {
  auto linear = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
inline double contrast(const platform::Color& a, const platform::Color& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The part two rectangles share; empty where they do not meet.
inline platform::Rect overlap(const platform::Rect& a, const platform::Rect& b) {
  const double x = std::max(a.x(), b.x()), y = std::max(a.y(), b.y());
  const double w = std::min(a.maxX(), b.maxX()) - x, h = std::min(a.maxY(), b.maxY()) - y;
  if (w <= 0 || h <= 0) return {};
  return {x, y, w, h};
}

// Code points of `text` (UTF-8); U+FFFD for each ill-formed sequence.
inline std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t at = 0; at < text.size();)
    out.push_back(platform::Utf::next(text, at).value_or(U'\uFFFD'));
  return out;
}

// Chinese characters and the full-width punctuation that goes with them.
inline bool chinese(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || c == U'“' || c == U'”';
}

// A device's name as a test name (letters and digits; the rest become _).
inline std::string testNameOf(const std::string& device) {
  std::string name;
  for (char c : device) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Lays out every scene made for `device`, upright and turned, where the gallery paints it,
// and hands each picture to `check` with the words that name it in a failure.
inline void eachSceneOn(
    const std::string& device,
    const std::function<void(const std::string& where, const platform::ScenePicture&)>& check) {
  registerAllScenes();
  for (const platform::Scene* scene : platform::SceneRegistry::shared().all()) {
    for (bool landscape : {false, true}) {
      if (!scene->isFor(device, landscape)) continue;
      const std::string where = scene->name + " on " + device + (landscape ? " landscape" : "");
      const bool ran =
          withScene(*scene, {device, landscape, 1},
                    [&](const platform::ScenePicture& picture) { check(where, picture); });
      EXPECT_TRUE(ran) << where;
    }
  }
}

}  // namespace pavona::scenes
