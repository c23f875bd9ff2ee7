/*
 * Finds a font size at which the label's text fits its width. It measures the text with the shared
 * text measurer at shrinking scale factors of the label's font and returns the first size that
 * fits.
 */
#include "keyboard/ui/UILabel+Additions.h"
#include "platform/TextMeasurer.h"

namespace pavona::UILabelAdditions {

double getAdjustedFontSize(const platform::Label& label) {
  const platform::Font& font = label.font();
  double result = font.pointSize;
  float minimum = static_cast<float>(label.minimumScaleFactor());
  // A minimum above 1 leaves nothing to try, so the label's size is returned without measuring.
  if (minimum > 1) return result;
  auto measurer = platform::TextMeasurer::shared();
  double width = label.bounds().width();
  for (float factor = 1.0f;;) {
    platform::Font candidate = font.withSize(factor * font.pointSize);
    // Strictly narrower: text exactly as wide as the label does not count as fitting.
    if (measurer->measure(label.text(), candidate).width < width) return candidate.pointSize;
    float next = factor - 0.05f;
    // The factor that would drop below the minimum is never measured.
    if (next < minimum) break;
    factor = next;
  }
  return result;
}

}  // namespace pavona::UILabelAdditions
