/*
 * Helpers that fill a pop-up view: a translucent cover placed behind everything, option rows
 * stacked below a fixed top margin, the row image chosen by position, and a close button near the
 * top-right corner. Each button is registered with the pop-up as target and calls the action it
 * was given.
 */
#include "keyboard/host/KLPopUpOptions.h"

#include <algorithm>

#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/UIButton+EnlargeTouchArea.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "platform/Image.h"

namespace pavona::KLPopUpOptions {

using platform::Button;
using platform::Color;

void addCover(platform::View& popUp) {
  popUp.setBackgroundColor(Color::clear());
  popUp.setOpaque(false);
  auto cover = std::make_shared<platform::View>(popUp.bounds());
  cover->setBackgroundColor(KLPalette::kPopUpBackground);
  cover->setAlpha(0.9);
  // Inserted at index 0 so the cover stays behind every option, while the pop-up itself is cleared
  // so that only the cover's 0.9 alpha shows.
  popUp.insertSubview(cover, 0);
}

std::shared_ptr<Button> addOption(platform::View& popUp, int index, int count,
                                  const std::string& image, const std::optional<std::string>& title,
                                  std::function<void(Button&)> action) {
  const double W = popUp.frame().width();
  constexpr double kTop = 55, kFoot = 4;
  // max(count, 1) keeps a zero count from dividing by zero. With height 255 and four rows, (255 −
  // 59) / 4 = 49 is clamped to 40.
  const double room = (popUp.frame().height() - kTop - kFoot) / std::max(count, 1);
  const double h = std::clamp(room, 30.0, 40.0);
  // Rows across a turned phone or a tablet are no wider than on the largest phone upright:
  // a word in the middle of a row a screen wide is hard to take for a choice.
  constexpr double kWidest = 414 - 50;
  const double w = std::min(W - 50, kWidest);
  // The row is centred horizontally, and row `index` starts at 55 + h·index.
  auto option = Button::create(platform::ButtonType::Custom, {(W - w) / 2, kTop + h * index, w, h});
  option->setBackgroundImage(UIImageAdditions::resizableImage(image), platform::ControlStateNormal);
  option->setTitle(title, platform::ControlStateNormal);
  option->setTitleColor(Color::black(), platform::ControlStateNormal);
  option->titleLabel().setFont(platform::Font::systemFont(20));
  option->addTarget(&popUp, platform::ControlEventTouchUpInside,
                    [action = std::move(action)](platform::Control& c, const platform::Event*) {
                      action(static_cast<Button&>(c));
                    });
  popUp.addSubview(option);
  return option;
}

std::string optionImage(int index, int count) {
  // A single row (count 1) takes the top image, because index 0 is tested first.
  if (index == 0) return "time_up_btn";
  if (index == count - 1) return "time_down_btn";
  return "time_mid_btn";
}

std::shared_ptr<Button> addCloseButton(platform::View& popUp, std::function<void()> action) {
  const double W = popUp.frame().width();
  // The 25-point button ends 12 points from the right edge and sits 20 points from the top; its
  // touch area is enlarged beyond that frame.
  auto close = Button::create(platform::ButtonType::Custom, {W - 37, 20, 25, 25});
  close->setBackgroundImage(platform::Image::named("time_close_btn"), platform::ControlStateNormal);
  UIButtonEnlargeTouchArea::setEnlargeEdge(*close, 7, 6, 6, 8);
  close->addTarget(
      &popUp, platform::ControlEventTouchUpInside,
      [action = std::move(action)](platform::Control&, const platform::Event*) { action(); });
  popUp.addSubview(close);
  return close;
}

}  // namespace pavona::KLPopUpOptions
