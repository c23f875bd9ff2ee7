/*
 * Justifies flow-layout rows. After the base class places the items, each run of consecutive
 * attributes with the same frame y is treated as a row. Each row is stretched so that its items
 * share the leftover width evenly.
 */
#include "keyboard/expressions/KLEmojiStringLayout.h"

namespace pavona {

using platform::LayoutAttributes;

void KLEmojiStringLayout::prepareLayout() {
  CollectionViewFlowLayout::prepareLayout();
  // Justified here too, so that the attributes of one item agree with those of its row.
  justifyRows(attributes_);
}

std::vector<LayoutAttributes> KLEmojiStringLayout::layoutAttributesForElementsInRect(
    const platform::Rect& rect) const {
  auto attributes = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
  justifyRows(attributes);
  return attributes;
}

void KLEmojiStringLayout::justifyRows(std::vector<LayoutAttributes>& attributes) const {
  if (attributes.empty()) return;
  if (attributes.size() < 2) {
    updateCells(attributes, 0, 0);
    return;
  }
  long from = 0;
  // The loop runs one past the end so the last row is closed too. Items of one row that were not
  // adjacent in the vector would be justified as separate rows.
  for (long i = 1; i <= static_cast<long>(attributes.size()); ++i) {
    if (i == static_cast<long>(attributes.size()) ||
        attributes[i].frame.y() != attributes[from].frame.y()) {
      updateCells(attributes, from, i - 1);
      from = i;
    }
  }
}

void KLEmojiStringLayout::updateCells(std::vector<LayoutAttributes>& attributes, long from,
                                      long to) const {
  const double s = minimumInteritemSpacing();
  const double width = collectionViewContentSize().width;
  const double trailing = trailingMargin_ > 0 ? trailingMargin_ : s;
  const long n = to - from + 1;
  if (n <= 0) return;
  double sum = 0;
  for (long i = from; i <= to; ++i) sum += attributes[i].frame.width();
  // Example: width 320, spacing 6, no trailing margin, two items of 110. Then extra = (320 − 6 − 6
  // − 220 − 6) / 2 = 41. The items become 151 wide at x 6 and x 163, ending at 314. Items wider
  // than the row give a negative extra and shrink.
  const double extra = (width - s - trailing - sum - (n - 1) * s) / n;
  double x = s;
  for (long i = from; i <= to; ++i) {
    auto& frame = attributes[i].frame;
    frame = {x, frame.y(), frame.width() + extra, frame.height()};
    x = frame.maxX() + s;
  }
}

}  // namespace pavona
