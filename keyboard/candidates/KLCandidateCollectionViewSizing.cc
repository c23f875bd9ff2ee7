// Item sizes of the candidate views: one-row strips hug their words (a fixed width per
// Chinese character, a narrower one per English letter, measured widths for contacts and
// dates), columns are as wide as the view, and the grid uses quarter-width columns that
// longer words span two, three or four of.

#include <algorithm>
#include <cmath>
#include <limits>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/TextMeasurer.h"
#include "platform/Utf.h"

namespace pavona {

using platform::Size;

namespace {

// The font words are measured in: the system font at 20 points, made once.
const platform::Font& measuringFont() {
  static const platform::Font font = platform::Font::systemFont(20);
  return font;
}

double measuredWidth(const std::string& text, double bound) {
  double w = platform::TextMeasurer::shared()->measure(text, measuringFont()).width;
  return std::min(w, bound);
}

struct ElementFacts {
  std::string text;
  size_t units = 0;  // UTF-16 units
  KLWordDataType datatype = KLWordDataType::kTyped;
  bool english = false;
};

ElementFacts factsOf(const KLCandidateItem* element) {
  ElementFacts facts;
  if (!element) return facts;
  facts.text = candidateText(*element).value_or("");
  facts.units = platform::Utf::utf16Length(facts.text);
  if (auto word = candidateWord(*element)) {
    facts.datatype = word->datatype();
    facts.english = word->english();
  } else if (const auto* dict = std::get_if<KLCandidateDict>(element)) {
    facts.datatype = dict->datatype.value_or(KLWordDataType::kTyped);
  }
  return facts;
}

}  // namespace

Size KLCandidateCollectionView::itemSize(int index) const {
  using enum KLCandidateLayoutType;
  double h = KLCandidateMetrics::rowHeight();
  // A strip under a line of its owner's (the 26-key bar's pinyin) is less tall than a row.
  if (type_ == kStrip && bounds().height() > 1) h = std::min(h, bounds().height());
  const double viewWidth = bounds().width();
  if (listType_ == KLCandidateListType::kNumbers) return {viewWidth / 10, h};
  if (listType_ == KLCandidateListType::kMailDomains) {
    size_t units = 0;
    if (candidates_ && index >= 0 && static_cast<size_t>(index) < candidates_->size())
      units = platform::Utf::utf16Length(candidateText((*candidates_)[index]).value_or(""));
    return {12.0 * static_cast<double>(units) + 12, h};
  }
  if (type_ == kColumn || type_ == kTabletColumn) {
    // Rows of about 35 points that fill the column's height: none is cut at its foot.
    const double height = bounds().height();
    if (height < 35) return {viewWidth, 35};
    return {viewWidth, height / std::round(height / 35)};
  }
  if (type_ != kStrip && type_ != kGrid) return {h, h};

  const ElementFacts facts = factsOf(elementForItem(index));
  const double units = static_cast<double>(facts.units);
  // Quarter-width columns, or the tablet strip's fixed ones.
  double column = viewWidth / 4;
  if (iPadHideFunctionButton_) column = viewWidth >= 632 ? 79 : 75;
  // A text is measured up to the keyboard's width, not the screen's.
  const double appWidth = KLSizeUtil::currentInputViewWidth();

  if (listType_ == KLCandidateListType::kEmoticons) {
    if (facts.units >= 1 && facts.units <= 3) return {column, h};
    const double t = std::ceil(measuredWidth(facts.text, std::numeric_limits<double>::max())) + 20;
    if (t <= column) return {column, h};
    if (t <= 2 * column) return {2 * column, h};
    if (t <= 3 * column) return {3 * column, h};
    return {viewWidth, h};
  }

  if (type_ == kStrip) {
    double width;
    if (facts.english)
      width = (units + 1) * 12.5;
    else if (facts.datatype != KLWordDataType::kTyped)
      width = facts.datatype == KLWordDataType::kContactPhone
                  ? 130
                  : measuredWidth(facts.text, appWidth) + 25;
    else
      width = 20 * units + 20;
    width = std::max(width, h);
    // One very long word must not reach past the strip: cap it at the view's width.
    if (viewWidth >= h) width = std::min(width, viewWidth);
    return {width, h};
  }

  // The grid. Measured texts compare strictly, typed words by their length.
  if (facts.datatype != KLWordDataType::kTyped) {
    const double t = measuredWidth(facts.text, appWidth);
    if (t < column) return {column, h};
    if (t < 2 * column) return {2 * column, h};
    if (t < 3 * column) return {3 * column, h};
    return {viewWidth, h};
  }
  if (facts.units <= 4) return {column, h};
  if (facts.units <= 8) return {2 * column, h};
  if (facts.units <= 12) return {3 * column, h};
  return {viewWidth, h};
}

double KLCandidateCollectionView::stripSpareShare() const {
  if (type_ != KLCandidateLayoutType::kStrip || listType_ == KLCandidateListType::kNumbers)
    return 0;
  const int count = itemCount();
  if (count <= 0) return 0;
  const platform::EdgeInsets inset = contentInset();
  const double room = bounds().width() - inset.left - inset.right;
  double used = 0;
  for (int i = 0; i < count; ++i) {
    const double next = used + itemSize(i).width;
    if (next > room + 1e-6) {
      // A symbol list longer than the strip widens its cells so that the strip shows whole
      // ones up to its end: a cell cut there reads as a narrow or empty cell.
      if (listType_ != KLCandidateListType::kSymbols || i == 0) return 0;
      return (room - used) / i;
    }
    used = next;
  }
  return (room - used) / count;
}

}  // namespace pavona
