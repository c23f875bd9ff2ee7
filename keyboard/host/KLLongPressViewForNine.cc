#include "keyboard/host/KLLongPressViewForNine.h"

#include <algorithm>
#include <cctype>

#include "keyboard/data/KLResourceManager.h"

namespace pavona {

std::vector<std::string> KLLongPressViewForNine::lettersForTag(int tag) {
  // The nine-key panel's letter keys by tag; key 1 ("@", 29293) offers none.
  static const struct {
    int tag;
    const char* letters;
  } kGroups[] = {{29294, "ABC"}, {29295, "DEF"},  {29296, "GHI"}, {29297, "JKL"},
                 {29298, "MNO"}, {29299, "PQRS"}, {29300, "TUV"}, {29301, "WXYZ"}};
  std::vector<std::string> letters;
  for (const auto& group : kGroups) {
    if (group.tag != tag) continue;
    for (const char* c = group.letters; *c; ++c) letters.emplace_back(1, *c);
  }
  return letters;
}

void KLLongPressViewForNine::setOwnerButton(std::shared_ptr<platform::Button> button) {
  if (!button) return;
  KLLongPressView::setOwnerButton(button);
  const auto letters = lettersForTag(button->tag());
  const size_t n = letters.size();
  resetFrame(n);
  popView_->setImage(KLResourceManager::sharedManager()->buttonWhiteBackground());
  const double w = metrics().labelWidth;
  // The last capital starts selected: a release without a slide enters it.
  for (size_t i = 0; i < n; ++i) {
    auto label = newLabel(letters[i], static_cast<double>(i) * w + 3);
    popView_->addSubview(label);
    if (i + 1 == n) setLabelSelected(*label);
  }
  for (size_t i = 0; i < n; ++i) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i][0])));
    popView_->addSubview(newLabel(std::string(1, lower), static_cast<double>(n + i) * w + 3));
  }
}

void KLLongPressViewForNine::resetFrame(size_t count) {
  const Metrics m = metrics();
  const double rowWidth = 2.0 * static_cast<double>(count) * m.labelWidth + 6;
  platform::Rect key;
  if (ownerButton_) {
    key = ownerButton_->frame();
    if (auto* parent = ownerButton_->superview()) {
      key.origin = parent->convertPointToView(key.origin, this);
    }
  }
  // Kept inside the panel (this view covers it), not the screen: on a tablet the panel is
  // narrower than the screen.
  const double panelWidth = bounds().width();
  double x = key.x() + key.width() / 2 - rowWidth / 2;
  x = std::max(x, 2.0);
  if (x + rowWidth > panelWidth - 2) x = panelWidth - rowWidth - 2;
  popView_->setFrame({x, key.y() - 2 - m.popUpHeight, rowWidth, m.popUpHeight});
}

}  // namespace pavona
