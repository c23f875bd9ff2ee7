#include "keyboard/host/KLLoadingView.h"

#include "keyboard/ui/KLPalette.h"

namespace pavona {

using platform::Color;

KLLoadingView::KLLoadingView(platform::Rect frame) : View(frame) {
  // Opaque: keys that cannot be used yet stay out of sight instead of showing through.
  setBackgroundColor(KLPalette::kPanelBackground);
  setOpaque(true);
  // The cover follows the keyboard's height, which may still change while it shows.
  setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);

  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::white(0.2));
  box_->layer().cornerRadius = 6;
  addSubview(box_);

  indicator_ = std::make_shared<platform::ActivityIndicator>();
  addSubview(indicator_);

  label_ = std::make_shared<platform::Label>();
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::whiteColor());
  label_->setText("正在系统初始化");
  label_->setFont(platform::Font::systemFont(20));
  label_->setTextAlignment(platform::TextAlignment::Center);
  addSubview(label_);

  indicator_->startAnimating();
  layoutSubviews();
}

void KLLoadingView::layoutSubviews() {
  const double W = bounds().width(), H = bounds().height();
  box_->setFrame({W / 5, H / 3, 3 * W / 5, H / 2});
  indicator_->setFrame({W / 5, H / 3 + 10, 3 * W / 5, H / 4});
  const platform::Rect spinner = indicator_->frame();
  label_->setFrame({box_->frame().x(), spinner.y() + spinner.height(), box_->frame().width(), 20});
}

}  // namespace pavona
