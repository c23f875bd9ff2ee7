#include "keyboard/host/KLLongPressViewForQWERT.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "keyboard/data/KLResourceManager.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

// The least distance of the card from the panel's edges.
constexpr double kEdge = 2;

bool rightHandKey(std::string_view title) {
  for (std::string_view k : {"Y", "U", "I", "O", "P", "H", "J", "K", "L", "B", "N", "M"}) {
    if (k == title) return true;
  }
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void KLLongPressViewForQWERT::setOwnerButton(std::shared_ptr<platform::Button> button) {
  if (!button) return;
  KLLongPressView::setOwnerButton(button);
  const std::string upper = button->title().value_or("");
  const std::string low = lower(upper);
  const Metrics m = metrics();
  const double width = 3 + m.labelWidth + m.labelWidth + 3;
  const platform::Rect key = button->frame();
  const double keyX =
      button->superview() ? button->superview()->convertPointToView(key.origin, this).x : key.x();
  double x = keyX;
  auto first = newLabel(upper, 3);
  auto second = newLabel(low, m.labelWidth + 3);
  if (rightHandKey(upper)) {
    first->setText(low);
    second->setText(upper);
    setLabelSelected(*second);
    x = keyX - (width - key.width());
  } else {
    setLabelSelected(*first);
  }
  popView_->addSubview(first);
  popView_->addSubview(second);
  resetFrame(x, width);
  popView_->setImage(KLResourceManager::sharedManager()->buttonWhiteBackground());
}

void KLLongPressViewForQWERT::resetFrame(double x, double width) {
  const double height = metrics().popUpHeight;
  double keyTop = 0;
  if (ownerButton_ && ownerButton_->superview()) {
    keyTop = ownerButton_->superview()->convertPointToView(ownerButton_->frame().origin, this).y;
  }
  // The card stays on the panel it was opened over (this view spans it).
  const double panelWidth = bounds().width();
  x = std::max(x, kEdge);
  if (x + width > panelWidth - kEdge) x = panelWidth - width - kEdge;
  // A keyboard draws nothing outside its own view: over the top row the card would be cut
  // off, so it comes down to the panel's top edge and overlaps the key a little instead.
  const double y = std::max(keyTop - 9 - height, 0.0);
  popView_->setFrame({x, y, width, height});
}

}  // namespace pavona
