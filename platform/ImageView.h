#pragma once

#include <string>

#include "platform/Image.h"
#include "platform/View.h"

namespace pavona::platform {

/// Shows an image (its highlighted image while highlighted), placed by the content mode.
/// No interaction by default.
class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {});
  explicit ImageView(ImagePtr image);

  ImagePtr image() const { return image_; }
  void setImage(ImagePtr image) { image_ = std::move(image); }
  ImagePtr highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  /// The image shown now.
  ImagePtr currentImage() const {
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  }
  /// Where the current image is drawn, in the view's coordinates.
  Rect imageRect() const;
  /// The words of a picture that shows some (a headline drawn into it), for those who read
  /// the screen instead of looking at it.
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string words) { accessibilityLabel_ = std::move(words); }

  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) const override;

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::string accessibilityLabel_;
};

/// The spinning wheel: animating or not; hidden while stopped unless told otherwise.
class ActivityIndicator : public View {
 public:
  enum class Style { WhiteLarge, White, Gray };
  explicit ActivityIndicator(Rect frame = {}, Style style = Style::White);

  Style style() const { return style_; }
  void setStyle(Style s) { style_ = s; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);

  void draw(Painter& painter) const override;

 private:
  Style style_;
  Color color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

}  // namespace pavona::platform
