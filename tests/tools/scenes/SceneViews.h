// What the scene sweeps ask of a view: whether a person sees it, and whether it hides what
// lies under it; the name a device's sweep goes by, and the walk over its scenes.
#pragma once

#include <cctype>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ImageView.h"
#include "platform/Scene.h"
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
