#include "keyboard/host/KLLongPressViewForNine.h"

#include <algorithm>
#include <cctype>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLDeleteBtn.h"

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
  const double w = resetFrame(n);
  popView_->setImage(KLResourceManager::sharedManager()->buttonWhiteBackground());
  auto add = [&](const std::string& letter, size_t at) {
    auto label = newLabel(letter, static_cast<double>(at) * w + 3);
    label->setFrame({label->frame().origin, {w, label->frame().height()}});
    popView_->addSubview(label);
    return label;
  };
  // The last capital starts selected: a release without a slide enters it.
  for (size_t i = 0; i < n; ++i) {
    auto label = add(letters[i], i);
    if (i + 1 == n) setLabelSelected(*label);
  }
  for (size_t i = 0; i < n; ++i) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i][0])));
    add(std::string(1, lower), n + i);
  }
}

double KLLongPressViewForNine::resetFrame(size_t count) {
  const Metrics m = metrics();
  const double letters = 2.0 * static_cast<double>(count);
  const double rowWidth = letters * m.labelWidth + 6;
  platform::Rect key;
  platform::View* parent = ownerButton_ ? ownerButton_->superview() : nullptr;
  if (ownerButton_) {
    key = ownerButton_->frame();
    if (parent) key.origin = parent->convertPointToView(key.origin, this);
  }
  // Kept inside the panel (this view covers it), not the screen: on a tablet the panel is
  // narrower than the screen.
  const double panelWidth = bounds().width();
  double x = key.x() + key.width() / 2 - rowWidth / 2;
  x = std::max(x, 2.0);
  if (x + rowWidth > panelWidth - 2) x = panelWidth - rowWidth - 2;
  const double top = key.y() - 2 - m.popUpHeight;
  double left = x, right = x + rowWidth;
  // A key the row reaches into is covered whole: a stub of it beside the row reads as a key
  // cut in two.
  if (parent && count > 0) {
    for (const auto& sibling : parent->subviews()) {
      const bool isKey = dynamic_cast<KLBoardButton*>(sibling.get()) != nullptr ||
                         dynamic_cast<KLDeleteBtn*>(sibling.get()) != nullptr;
      if (!isKey || sibling == ownerButton_ || sibling->isHidden() || sibling->alpha() < 0.01)
        continue;
      const platform::Rect f = parent->convertRectToView(sibling->frame(), this);
      if (f.maxY() <= top || f.y() >= key.y() - 2 || f.maxX() <= left || f.x() >= right) continue;
      left = std::max(2.0, std::min(left, f.x()));
      right = std::min(panelWidth - 2, std::max(right, f.maxX()));
    }
  }
  popView_->setFrame({left, top, right - left, m.popUpHeight});
  return count > 0 ? (right - left - 6) / letters : m.labelWidth;
}

}  // namespace pavona
