/*
 * Measures text on one line by handing it to TextLayout's shared measuring context; one
 * process-wide instance can be swapped out through a Shared holder.
 */
#include "platform/TextMeasurer.h"

#include <string>

#include "platform/Shared.h"
#include "platform/TextLayout.h"

namespace pavona::platform {
namespace {

Shared<const TextMeasurer>& instance() {
  // The factory builds the default measurer that the holder falls back to.
  static Shared<const TextMeasurer> measurer([] { return std::make_shared<TextMeasurer>(); });
  return measurer;
}

}  // namespace

Size TextMeasurer::measure(std::string_view text, const Font& font) const {
  // Empty text returns a zero size without touching pango.
  if (text.empty()) return {};
  return TextLayout::measure(AttributedString(std::string(text)), font);
}

Size TextMeasurer::measure(const AttributedString& text, const Font& font) const {
  if (text.empty()) return {};
  return TextLayout::measure(text, font);
}

std::shared_ptr<const TextMeasurer> TextMeasurer::shared() { return instance().shared(); }

std::shared_ptr<const TextMeasurer> TextMeasurer::setShared(
    std::shared_ptr<const TextMeasurer> measurer) {
  return instance().replace(std::move(measurer));
}

}  // namespace pavona::platform
