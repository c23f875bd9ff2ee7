/*
 * Builds the long-press pop-up: a black veil at 0.3 alpha over the whole panel and an image-view
 * card holding letter labels, sized by screen height. setGesturePoint, fed the finger's moves,
 * recolours the labels and records the text of the one under the finger, which dismiss clears
 * before taking the view off the panel.
 */
#include "keyboard/host/KLLongPressView.h"

#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "platform/Screen.h"

namespace pavona {

using platform::Color;

namespace {}  // namespace

KLLongPressView::Metrics KLLongPressView::metrics() {
  // The larger phones scale the 26 x 34 label by 372/320 and 390/320.
  if (KLDeviceUtil::screenHeight(736)) return {31.6875, 41.4375, 48.4375};
  if (KLDeviceUtil::screenHeight(667)) return {30.225, 39.525, 46.525};
  return {26, 34, 41};
}

KLLongPressView::KLLongPressView(platform::Rect frame) : platform::View(frame) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  auto dim = std::make_shared<platform::View>(frame);
  dim->setBackgroundColor(Color::black());
  dim->setAlpha(0.3);
  // The veil is added before the card, so the card draws above it.
  addSubview(dim);
  popView_ = std::make_shared<platform::ImageView>();
  addSubview(popView_);
}

std::shared_ptr<platform::Label> KLLongPressView::newLabel(const std::string& text,
                                                           double x) const {
  const Metrics m = metrics();
  auto label = std::make_shared<platform::Label>(platform::Rect{x, 3, m.labelWidth, m.labelHeight});
  label->setText(text);
  label->layer().cornerRadius = 3;
  label->setClipsToBounds(true);
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setFont(platform::Font::systemFont(23));
  label->setTextColor(KLPalette::kInk);
  label->setBackgroundColor(Color::whiteColor());
  return label;
}

void KLLongPressView::setGesturePoint(platform::Point point) {
  selectedWord_.clear();
  // Moved into the card's coordinates, where the labels' frames live; the selection is rebuilt
  // from scratch on every move.
  gesturePoint_ = convertPointToView(point, popView_.get());
  const double gx = gesturePoint_.x;
  const auto& labels = popView_->subviews();
  const size_t n = labels.size();
  for (size_t i = 0; i < n; ++i) {
    auto* label = dynamic_cast<platform::Label*>(labels[i].get());
    if (label == nullptr) continue;
    setLabelUnselected(*label);
    // Slack widens only the outer edges of the first and last subviews, and a lone label gets it
    // only on the left. Example: first label at x 3, width 26, finger at x -5: 3 < 7 and 29 > -5,
    // so it is selected.
    const double left = i == 0 ? kEndSlack : 0;
    const double right = (i == n - 1 && i > 0) ? kEndSlack : 0;
    const platform::Rect f = label->frame();
    if (f.x() < gx + left && f.x() + f.width() > gx - right) setLabelSelected(*label);
  }
}

void KLLongPressView::setLabelSelected(platform::Label& label) {
  label.setTextColor(Color::whiteColor());
  label.setBackgroundColor(KLPalette::kBrand);
  selectedWord_ = label.text();
}

void KLLongPressView::setLabelUnselected(platform::Label& label) {
  label.setTextColor(KLPalette::kInk);
  label.setBackgroundColor(Color::whiteColor());
}

void KLLongPressView::dismiss() {
  selectedWord_.clear();
  // This local strong reference keeps the view alive until the function returns, even if the
  // superview held its last owner.
  auto keep = weak_from_this().lock();
  removeFromSuperview();
}

}  // namespace pavona
