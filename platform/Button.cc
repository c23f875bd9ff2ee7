/*
 * Keeps per-state titles, title colours, images and background images for a button, and turns them
 * into what a title label and an image view show. Each setter edits its map and calls refresh,
 * which asks lookup for the value of the current state, pushes it into the subviews, hides a
 * subview that has nothing to show, and lays them out again. stateDidChange runs the same refresh
 * whenever the control's state changes. Layout centres the image and the title as one group inside
 * the content insets, while draw paints only the background image; the subviews draw themselves.
 */
#include "platform/Button.h"

#include <cmath>

#include "platform/Painter.h"

namespace pavona::platform {

Button::Button(ButtonType type, Rect frame)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  // Both subviews stay hidden until refresh finds something for them to show.
  setOpaque(false);
  titleLabel_->setFont(Font::systemFont(type == ButtonType::System ? 15 : 18));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  titleLabel_->setHidden(true);
  imageView_->setHidden(true);
  imageView_->setContentMode(ContentMode::Center);
  // The title is added after the image, so it sits above the image where the two overlap.
  addSubview(imageView_);
  addSubview(titleLabel_);
  refresh();
}

// Exact state first, then the selected value, then the highlighted value, then the normal one. For
// example, with state Selected|Highlighted and only a Highlighted entry, the exact and Selected
// lookups miss and the Highlighted one hits. Gives nullopt when not even a normal value is stored.
template <typename T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) const {
  auto find = [&](unsigned s) -> std::optional<T> {
    auto it = values.find(s);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
  if (auto v = find(state)) return v;
  if ((state & ControlStateSelected) && state != ControlStateSelected) {
    if (auto v = find(ControlStateSelected)) return v;
  }
  if ((state & ControlStateHighlighted) && state != ControlStateHighlighted) {
    if (auto v = find(ControlStateHighlighted)) return v;
  }
  return find(ControlStateNormal);
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // Passing nullopt removes the state's own title, so that state falls back through lookup again.
  if (title)
    titles_[state] = std::move(*title);
  else
    titles_.erase(state);
  refresh();
}

std::optional<std::string> Button::title(unsigned state) const {
  // Only the exact state's entry, with no fallback, unlike currentTitle.
  auto it = titles_.find(state);
  return it == titles_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refresh();
}

std::optional<Color> Button::titleColor(unsigned state) const {
  auto it = titleColors_.find(state);
  return it == titleColors_.end() ? std::nullopt : std::optional<Color>(it->second);
}

void Button::setImage(ImagePtr image, unsigned state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}

ImagePtr Button::image(unsigned state) const {
  auto it = images_.find(state);
  return it == images_.end() ? nullptr : it->second;
}

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
  if (image)
    backgrounds_[state] = std::move(image);
  else
    backgrounds_.erase(state);
  refresh();
}

ImagePtr Button::backgroundImage(unsigned state) const {
  auto it = backgrounds_.find(state);
  return it == backgrounds_.end() ? nullptr : it->second;
}

std::string Button::currentTitle() const {
  return lookup(titles_, state()).value_or(std::string());
}

Color Button::currentTitleColor() const {
  // A stored colour wins even when the button is disabled.
  if (auto c = lookup(titleColors_, state())) return *c;
  Color base = type_ == ButtonType::System ? Color::systemBlue() : Color::whiteColor();
  if (type_ == ButtonType::System && isHighlighted()) base = base.withAlpha(0.2);
  // The gray for a disabled button replaces the default whatever the highlight.
  if (!isEnabled()) base = Color::gray();
  return base;
}

ImagePtr Button::currentImage() const { return lookup(images_, state()).value_or(nullptr); }

ImagePtr Button::currentBackgroundImage() const {
  return lookup(backgrounds_, state()).value_or(nullptr);
}

void Button::setContentEdgeInsets(EdgeInsets e) {
  contentInsets_ = e;
  // Insets change only frames, so they need a new layout but not a refresh.
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets e) {
  titleInsets_ = e;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets e) {
  imageInsets_ = e;
  setNeedsLayout();
}

void Button::stateDidChange() { refresh(); }

void Button::refresh() {
  std::string t = currentTitle();
  titleLabel_->setText(t);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(t.empty());
  auto img = currentImage();
  imageView_->setImage(img);
  imageView_->setHidden(!img);
  // Called directly, so the frames match the new content at once instead of on a later layout
  // pass.
  layoutSubviews();
}

void Button::layoutSubviews() {
  Rect content = bounds().inset(contentInsets_);
  Size titleSize = titleLabel_->isHidden() ? Size{} : titleLabel_->sizeThatFits(content.size);
  Size imageSize =
      imageView_->isHidden() || !imageView_->image() ? Size{} : imageView_->image()->size();
  // The title gets only the width the image leaves. For example, with content 100 wide, an image
  // 20 wide and a title that fits in 90, the title is cut to 80, the total is 100, and x = midX -
  // 50.
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  // Without an image the title takes the whole content width and centres itself, so the
  // real font's width never cuts it short.
  if (imageSize.width <= 0 && titleSize.width > 0) titleSize.width = std::max(0.0, content.width());
  double total = imageSize.width + titleSize.width;
  double x = content.midX() - total / 2;
  // The image and title insets are applied after centring, so they shrink each frame without
  // moving the group.
  imageView_->setFrame(
      Rect{x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height}.inset(
          imageInsets_));
  titleLabel_->setFrame(Rect{x + imageSize.width, content.midY() - titleSize.height / 2,
                             titleSize.width, titleSize.height}
                            .inset(titleInsets_));
}

Size Button::sizeThatFits(Size) const {
  // The size passed in is ignored. The title's hidden flag comes from the last refresh.
  Size t = titleLabel_->isHidden() ? Size{} : titleLabel_->sizeThatFits({});
  ImagePtr img = currentImage();
  Size i = img ? img->size() : Size{};
  // For example, a 40×18 title and a 20×20 image with insets of 5 on all sides give 70×30.
  Size s{t.width + i.width + contentInsets_.left + contentInsets_.right,
         std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
  if (auto bg = currentBackgroundImage()) {
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  // System buttons are never shorter than 30 points. The result is rounded up to whole points.
  if (type_ == ButtonType::System) s.height = std::max(s.height, 30.0);
  return {std::ceil(s.width), std::ceil(s.height)};
}

void Button::draw(Painter& painter) const {
  // The background is stretched over the bounds. The title and image are drawn by the subviews,
  // not here.
  if (auto bg = currentBackgroundImage()) painter.drawImage(*bg, bounds());
}

}  // namespace pavona::platform
