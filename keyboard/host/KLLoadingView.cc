#include "keyboard/host/KLLoadingView.h"

namespace pavona {

using platform::Color;

KLLoadingView::KLLoadingView(platform::Rect frame) : View(frame) {
  const double W = frame.width(), H = frame.height();
  setBackgroundColor(Color::clear());

  box_ = std::make_shared<View>(platform::Rect{W / 5, H / 3, 3 * W / 5, H / 2});
  box_->setBackgroundColor(Color::white(0.2));
  box_->setAlpha(0.8);
  box_->layer().cornerRadius = 6;
  addSubview(box_);

  indicator_ = std::make_shared<platform::ActivityIndicator>(
      platform::Rect{W / 5, H / 3 + 10, 3 * W / 5, H / 4});
  addSubview(indicator_);

  const platform::Rect spinner = indicator_->frame();
  label_ = std::make_shared<platform::Label>(
      platform::Rect{box_->frame().x(), spinner.y() + spinner.height(), box_->frame().width(), 20});
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::whiteColor());
  label_->setText("正在系统初始化");
  label_->setFont(platform::Font::systemFont(20));
  label_->setTextAlignment(platform::TextAlignment::Center);
  addSubview(label_);

  indicator_->startAnimating();
}

}  // namespace pavona
