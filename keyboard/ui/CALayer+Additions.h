#pragma once

#include <optional>

#include "platform/Color.h"
#include "platform/Layer.h"

namespace pavona::CALayerAdditions {

/// The layer's border colour becomes `color`; no colour (nil) changes nothing.
inline void setBorderColorFromUIColor(platform::Layer& layer,
                                      const std::optional<platform::Color>& color) {
  if (color) layer.borderColor = *color;
}

}  // namespace pavona::CALayerAdditions
