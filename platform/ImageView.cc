/*
 * Draws an image placed by the content mode, and a spinner drawn as one still picture. ImageView
 * always draws currentImage(), so setting highlighted switches pictures only if a highlighted
 * image is set. ActivityIndicator ties its hidden state to whether it is animating: it starts
 * hidden, startAnimating shows it, and stopAnimating hides it again unless hidesWhenStopped is
 * off.
 */
#include "platform/ImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/Painter.h"

namespace pavona::platform {

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

// The frame takes the image's point size at the origin; a null image gives an empty frame.
ImageView::ImageView(ImagePtr image)
    : View(image ? Rect{{0, 0}, image->size()} : Rect{}), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

Rect ImageView::imageRect() const {
  Rect b = bounds();
  auto img = currentImage();
  if (!img) return b;
  Size s = img->size();
  switch (contentMode()) {
    case ContentMode::ScaleToFill:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // A zero-sized image would divide by zero, so it fills the bounds instead.
      if (s.width <= 0 || s.height <= 0) return b;
      double fx = b.width() / s.width, fy = b.height() / s.height;
      // Bounds 100×50 with a 20×20 image: fx 5 and fy 2.5; fit takes 2.5 (50×50 at x 25), fill
      // takes 5 (100×100 at y −25).
      double f = contentMode() == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
      Size d{s.width * f, s.height * f};
      return {b.midX() - d.width / 2, b.midY() - d.height / 2, d.width, d.height};
    }
    case ContentMode::Top:
      return {b.midX() - s.width / 2, b.minY(), s.width, s.height};
    case ContentMode::Bottom:
      return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentMode::Left:
      return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Right:
      return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Center:
      // Center falls through to the centred rectangle below, at the image's own size.
      break;
  }
  return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
}

// The proposed size is ignored; the answer is always the current image's size.
Size ImageView::sizeThatFits(Size) const {
  auto img = currentImage();
  return img ? img->size() : Size{};
}

void ImageView::draw(Painter& painter) const {
  if (auto img = currentImage()) painter.drawImage(*img, imageRect());
}

ActivityIndicator::ActivityIndicator(Rect frame, Style style)
    : View(frame),
      style_(style),
      color_(style == Style::Gray ? Color::gray() : Color::whiteColor()) {
  setHidden(true);
  setUserInteractionEnabled(false);
}

void ActivityIndicator::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // Turning the setting on hides a stopped spinner at once; turning it off leaves its visibility
  // alone.
  if (h && !animating_) setHidden(true);
}

void ActivityIndicator::draw(Painter& painter) const {
  // Twelve spokes fading round the wheel, as a still picture of the spinner.
  Rect b = bounds();
  // A 40×40 WhiteLarge spinner gets radius 18; other styles get 12.
  double r = std::min(b.width(), b.height()) / 2 * (style_ == Style::WhiteLarge ? 0.9 : 0.6);
  Point c = b.center();
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    Point from{c.x + std::cos(a) * r * 0.5, c.y + std::sin(a) * r * 0.5};
    Point to{c.x + std::cos(a) * r, c.y + std::sin(a) * r};
    // Alpha rises from 0.25 on the first spoke to 1.0 on the twelfth, and a line is never thinner
    // than 1.5.
    painter.drawLine(from, to, color_.withAlpha(0.25 + 0.75 * i / 11), std::max(1.5, r / 6));
  }
}

}  // namespace pavona::platform
