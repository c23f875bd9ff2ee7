#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Control.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace pavona::platform {

enum class ButtonType { Custom, System };

/// A control with a title, an image and a background image per state. A state without its
/// own value shows the selected or highlighted value it contains, else the normal one. The
/// title label and image view are subviews laid out centred inside the content insets.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {});
  static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, Rect frame = {}) {
    return std::make_shared<Button>(type, frame);
  }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
  std::optional<std::string> title(unsigned state = ControlStateNormal) const;
  void setTitleColor(std::optional<Color> color, unsigned state = ControlStateNormal);
  std::optional<Color> titleColor(unsigned state = ControlStateNormal) const;
  void setImage(ImagePtr image, unsigned state = ControlStateNormal);
  ImagePtr image(unsigned state = ControlStateNormal) const;
  void setBackgroundImage(ImagePtr image, unsigned state = ControlStateNormal);
  ImagePtr backgroundImage(unsigned state = ControlStateNormal) const;

  /// Values shown in the current state.
  std::string currentTitle() const;
  Color currentTitleColor() const;
  ImagePtr currentImage() const;
  ImagePtr currentBackgroundImage() const;

  Label& titleLabel() { return *titleLabel_; }
  const Label& titleLabel() const { return *titleLabel_; }
  ImageView& imageView() { return *imageView_; }
  const ImageView& imageView() const { return *imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets e);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets e);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets e);

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) const override;

 protected:
  void stateDidChange() override;

 private:
  template <typename T>
  std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state) const;
  void refresh();

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
};

}  // namespace pavona::platform
