/*
 * Makes images stretch only at their center by deriving cap insets from each image's own size.
 */
#include "keyboard/ui/UIImage+Additions.h"

namespace pavona::UIImageAdditions {

platform::ImagePtr resizable(const platform::ImagePtr& image) {
  if (!image) return nullptr;
  platform::Size s = image->size();
  // Example: a 20 x 30 image gets top and bottom insets of 14 and left and right insets of 9.
  double v = s.height / 2 - 1, h = s.width / 2 - 1;
  return image->resizableWithCapInsets({v, h, v, h});
}

platform::ImagePtr resizableImage(std::string_view name) {
  return resizable(platform::Image::named(name));
}

}  // namespace pavona::UIImageAdditions
