/*
 * Builds the bold-prefixed attributed text shared with KLPinyinLabel, and draws a candidate label
 * with an optional contact head image. headLayout uses the bounds, the data type, the layout and
 * the measured text width to decide where the text and the image go. draw falls back to the plain
 * label drawing when headLayout returns nullopt; otherwise it clamps the text rectangle to the
 * bounds.
 */
#include "keyboard/candidates/KLLabel.h"

#include <algorithm>

#include "platform/Painter.h"
#include "platform/TextMeasurer.h"
#include "platform/Utf.h"

namespace pavona {

using platform::AttributedString;
using platform::Font;
using platform::Rect;
using platform::Utf;

std::optional<AttributedString> candidateBoldText(const std::optional<std::string>& fixed,
                                                  const std::optional<std::string>& full,
                                                  const Font& boldFont,
                                                  std::optional<platform::Color> boldColor) {
  // No fixed part gives the full text as one plain run, or nullopt when the full text is missing
  // too.
  if (!fixed) {
    if (!full) return std::nullopt;
    return AttributedString(*full);
  }
  const std::string whole = full.value_or("");
  // An empty fixed part is "not contained", which gives the full text all the same.
  const bool contains = !fixed->empty() && whole.find(*fixed) != std::string::npos;
  // Fixed "ni" in full "nihao" is contained, so the text is "nihao"; fixed "wo" with full "hao"
  // gives "wohao". Either way the first two UTF-16 units form the bold run, so fixed "hao" in
  // "nihao" bolds "nih".
  const std::string text = contains ? whole : *fixed + whole;
  const size_t boldUnits = Utf::utf16Length(*fixed);
  AttributedString result;
  std::string head = Utf::utf16Substring(text, 0, boldUnits);
  // The tail is the byte remainder after the head's UTF-8 bytes.
  std::string tail = text.substr(head.size());
  if (!head.empty()) result.append({head, boldFont, boldColor, false});
  // With an empty head the tail run is added even when empty, so the result always holds a run:
  // fixed "" with full nullopt gives one empty plain run.
  if (!tail.empty() || head.empty()) result.append({tail, {}, {}, false});
  return result;
}

KLLabel::KLLabel(Rect frame)
    : Label(frame), adressHeadImage_(platform::Image::named("adress_head")) {
  setLineBreakMode(platform::LineBreakMode::TruncateTail);
}

std::optional<AttributedString> KLLabel::setfixedHanzi(const std::optional<std::string>& fixedHanzi,
                                                       const std::optional<std::string>& fullHanzi,
                                                       KLFirstCandidateState state) const {
  return candidateBoldText(
      fixedHanzi, fullHanzi,
      Font::boldSystemFont(state == KLFirstCandidateState::kTabletCollapsed ? 60 : 30),
      std::nullopt);
}

std::optional<KLLabel::HeadLayout> KLLabel::headLayout(const Rect& rect) const {
  if (!isHeadShow_ || text().empty()) return std::nullopt;
  const double x = rect.origin.x, y = rect.origin.y;
  const double w = rect.size.width, h = rect.size.height;
  if (datatype_ == KLWordDataType::kContactPhone && candidateType_ != KLCandidateLayoutType::kGrid)
    return HeadLayout{{x - 3, y, w - 8, h}, {w - 15, 10}};
  const double tw = platform::TextMeasurer::shared()->measure(text(), font()).width;
  // Compared at float precision. Text wider than the rect less 12 moves the image to w - 12 and
  // narrows the text by 12: with w 100, a width of 95 gives 107 > 100.
  if (static_cast<float>(tw + 12) > x + w) return HeadLayout{{x - 4, y, w - 12, h}, {w - 12, 10}};
  // Otherwise the image follows the end of the centred text: w 100 and width 40 put it at x 68.
  return HeadLayout{rect, {(tw + w) / 2 - 2, 10}};
}

void KLLabel::draw(platform::Painter& painter) const {
  auto layout = headLayout(bounds());
  if (!layout) {
    Label::draw(painter);
    return;
  }
  platform::TextStyle style{displayedFont(), currentTextColor(), textAlignment(), lineBreakMode(),
                            numberOfLines()};
  // A disabled label draws its text at half its colour's alpha.
  if (!isEnabled()) style.color = style.color.withAlpha(style.color.alpha * 0.5);
  // The text rectangle reaches a few points left of the label; the text itself keeps a few
  // points from its left edge, so no character is cut by the cell's edge or touches the divider
  // before it.
  constexpr double kInset = 4;
  const Rect b = bounds();
  Rect text = layout->textRect;
  // The contact case with bounds 0..100 gives a text rect from -3 to 89, which is drawn from 4 to
  // 89, 85 wide.
  const double left = text.minX() < b.minX() ? b.minX() + kInset : text.minX();
  const double right = std::min(text.maxX(), b.maxX());
  text.origin.x = left;
  text.size.width = std::max(0.0, right - left);
  painter.drawText(displayedText(), text, style);
  if (adressHeadImage_) {
    painter.drawImage(*adressHeadImage_,
                      {layout->imageOrigin.x, layout->imageOrigin.y, adressHeadImage_->size().width,
                       adressHeadImage_->size().height});
  }
}

}  // namespace pavona
