/*
 * Builds the expression pages' toast and fits it to its text. The constructor makes a dark rounded
 * strip that takes no touches, with a centred white label that stretches with it. messageView
 * gives it a 120-wide first frame, and showMessage then resizes and centres it for the given text.
 */
#include "keyboard/expressions/KLMessageView.h"

#include "platform/TextMeasurer.h"

namespace pavona {

using namespace pavona::platform;

KLMessageView::KLMessageView(Rect frame) : View(frame) {
  setBackgroundColor(Color::black().withAlpha(0.75));
  layer().cornerRadius = 6;
  setClipsToBounds(true);
  setUserInteractionEnabled(false);
  messageLabel_ = std::make_shared<Label>(Rect{0, 0, frame.width(), frame.height()});
  messageLabel_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setTextColor(Color::whiteColor());
  messageLabel_->setFont(Font::systemFont(14));
  addSubview(messageLabel_);
}

std::shared_ptr<KLMessageView> KLMessageView::messageView() {
  return std::make_shared<KLMessageView>(Rect{0, 0, 120, kHeight});
}

void KLMessageView::showMessage(const std::string& text, const Rect& rect) {
  double textWidth = TextMeasurer::shared()->measure(text, Font::systemFont(14)).width;
  double width = textWidth + 20;
  // For example, text measuring 80 wide in a 320 x 216 page gives width 100, x = (320 - 100) / 2 =
  // 110, and y = (216 - 30) / 2 = 93.
  setFrame({(rect.width() - width) / 2, (rect.height() - kHeight) / 2, width, kHeight});
  // Centred in the page whatever size a turn gives it.
  setAutoresizingMask(
      platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
      platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
  messageLabel_->setText(text);
}

}  // namespace pavona
