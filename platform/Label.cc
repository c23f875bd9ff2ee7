/*
 * Draws plain or attributed text, shrinking a single line to fit its width when asked. setText()
 * and setAttributedText() keep text_ and attributed_ consistent, so drawing and measuring both go
 * through givenText(). fitScale() finds one factor for the label font and every run's font
 * together, and caches it with the inputs that decide it.
 */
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
  // Plain text drops any attributed text, so givenText() rebuilds runs from text_.
  attributed_.reset();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  // The plain copy keeps draw()'s empty check right for attributed text.
  text_ = attributed_ ? attributed_->string() : std::string();
}

Color Label::currentTextColor() const {
  if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
  return textColor_;
}

AttributedString Label::givenText() const {
  if (attributed_) return *attributed_;
  return AttributedString(text_);
}

namespace {

// `text` with every run's own font `scale` times its size.
AttributedString scaledRuns(const AttributedString& text, double scale) {
  if (scale == 1) return text;
  AttributedString out;
  out.setParagraphStyle(text.paragraphStyle());
  for (TextRun run : text.runs()) {
    // Runs without their own font are left alone; they take the label font, which displayedFont()
    // scales.
    if (run.font) run.font = run.font->withSize(run.font->pointSize * scale);
    out.append(std::move(run));
  }
  return out;
}

}  // namespace

double Label::fitScale() const {
  // Multi-line labels never shrink.
  if (!adjusts_ || lines_ != 1) return 1;
  auto measurer = TextMeasurer::shared();
  AttributedString shown = givenText();
  const double width = bounds().width();
  // The cache is reused only when width, minimum, measurer, font and text all match.
  if (fit_ && fit_->width == width && fit_->minimumScale == minimumScaleFactor_ &&
      fit_->measurer == measurer && fit_->font == font_ && fit_->text == shown)
    return fit_->scale;
  double scale = 1;
  if (measurer->measure(shown, font_).width > width) {
    // Every run shrinks together, the ones with a font of their own included.
    const double floor = minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.1;
    scale = floor;
    // Tries 1.0, 0.95, 0.90 and so on; the epsilon lets float drift still reach the floor. Text
    // 125 wide in 100 stops at 0.8 if width shrinks in proportion; if no step fits, the floor is
    // used.
    for (double f = 1.0; f >= floor - 1e-9; f -= 0.05) {
      if (measurer->measure(scaledRuns(shown, f), font_.withSize(font_.pointSize * f)).width <=
          width) {
        scale = f;
        break;
      }
    }
  }
  fit_ = Fit{std::move(shown), font_, width, minimumScaleFactor_, std::move(measurer), scale};
  return scale;
}

AttributedString Label::displayedText() const { return scaledRuns(givenText(), fitScale()); }

Font Label::displayedFont() const {
  const double scale = fitScale();
  return scale == 1 ? font_ : font_.withSize(font_.pointSize * scale);
}

Size Label::sizeThatFits(Size) const {
  Size s = TextMeasurer::shared()->measure(displayedText(), font_);
  // Rounded up to whole points.
  return {std::ceil(s.width), std::ceil(s.height)};
}

void Label::draw(Painter& painter) const {
  if (text_.empty()) return;
  TextStyle style{displayedFont(), currentTextColor(), alignment_, lineBreak_, lines_};
  // A disabled label draws at half its colour's alpha.
  if (!enabled_) style.color = style.color.withAlpha(style.color.alpha * 0.5);
  painter.drawText(displayedText(), bounds(), style);
}

}  // namespace pavona::platform
