#include "platform/Label.h"

#include <cmath>

#include "platform/Painter.h"
#include "platform/TextMeasurer.h"

namespace pavona::platform {

Label::Label(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  attributed_.reset();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  text_ = attributed_ ? attributed_->string() : std::string();
}

Color Label::currentTextColor() const {
  if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
  return textColor_;
}

AttributedString Label::displayedText() const {
  if (attributed_) return *attributed_;
  return AttributedString(text_);
}

Font Label::displayedFont() const {
  if (!adjusts_ || lines_ != 1) return font_;
  auto measurer = TextMeasurer::shared();
  AttributedString shown = displayedText();
  double width = bounds().width();
  if (measurer->measure(shown, font_).width <= width) return font_;
  double floor = minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.1;
  for (double f = 1.0; f >= floor - 1e-9; f -= 0.05) {
    Font candidate = font_.withSize(font_.pointSize * f);
    if (measurer->measure(shown.string(), candidate).width <= width) return candidate;
  }
  return font_.withSize(font_.pointSize * floor);
}

Size Label::sizeThatFits(Size) const {
  Size s = TextMeasurer::shared()->measure(displayedText(), font_);
  return {std::ceil(s.width), std::ceil(s.height)};
}

void Label::draw(Painter& painter) const {
  if (text_.empty()) return;
  TextStyle style{displayedFont(), currentTextColor(), alignment_, lineBreak_, lines_};
  if (!enabled_) style.color = style.color.withAlpha(style.color.alpha * 0.5);
  painter.drawText(displayedText(), bounds(), style);
}

}  // namespace pavona::platform
