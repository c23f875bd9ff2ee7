#pragma once

#include <string_view>

#include "platform/Image.h"

namespace pavona::UIImageAdditions {

/// The named bundle image made resizable with cap insets of half its height minus 1 (top and
/// bottom) and half its width minus 1 (left and right), so only the central 2 x 2 points
/// stretch; null when there is no such image.
platform::ImagePtr resizableImage(std::string_view name);
/// The same insets for an image already loaded.
platform::ImagePtr resizable(const platform::ImagePtr& image);

}  // namespace pavona::UIImageAdditions
