#include "keyboard/host/KLInfoPage.h"

#include "keyboard/ui/KLPalette.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"

namespace pavona {

using platform::Color;
using platform::Rect;

double KLInfoPage::titleBarTop() {
  return platform::Device::current().systemVersion() >= 7 ? 20 : 0;
}

KLInfoPage::KLInfoPage(Rect frame, std::string title) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  titleBar_ = std::make_shared<View>();
  titleBar_->setBackgroundColor(Color::whiteColor());
  titleBar_->layer().borderWidth = 1;
  titleBar_->layer().borderColor = KLPalette::kTitleBarBorder;
  titleBar_->setClipsToBounds(true);
  addSubview(titleBar_);

  titleLabel_ = std::make_shared<platform::Label>();
  titleLabel_->setText(std::move(title));
  titleLabel_->setTextAlignment(platform::TextAlignment::Center);
  titleLabel_->setBackgroundColor(Color::clear());
  titleBar_->addSubview(titleLabel_);

  backButton_ = platform::Button::create(platform::ButtonType::Custom, {0, 0, 60, 44});
  backButton_->setBackgroundImage(platform::Image::named("back_normal"));
  backButton_->addTarget(this, platform::ControlEventTouchUpInside,
                         [this](platform::Control&, const platform::Event*) { ESBtnClick(); });
  titleBar_->addSubview(backButton_);

  placeTitleBar(titleBarTop());
}

void KLInfoPage::placeTitleBar(double top) {
  // The page's own width: it lies in the keyboard, which need not be as wide as the screen.
  const double width = bounds().width();
  titleBar_->setFrame({0, top, width, 44});
  titleLabel_->setFrame({0, 0, width, 44});
}

void KLInfoPage::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (titleBar_) placeTitleBar(titleBarTop());
}

void KLInfoPage::ESBtnClick() {
  // The page may be held only by its superview, and this runs inside its own back button's
  // action: it is released once the action has returned.
  auto self = shared_from_this();
  removeFromSuperview();
  platform::RunLoop::main()->post([self] {}, nullptr);
}

}  // namespace pavona
