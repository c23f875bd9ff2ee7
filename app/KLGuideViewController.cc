#include "app/KLGuideViewController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/ScrollView.h"

namespace pavona {

using namespace platform;

double KLGuideViewController::scaledHeight(Size picture, double width) {
  if (picture.width <= 0) return 0;
  return width * picture.height / picture.width;
}

double KLGuideViewController::lastScreenOffset(Size picture, double width, double viewHeight) {
  const double height = scaledHeight(picture, width);
  const double end = height - viewHeight;
  if (end <= 0) return 0;
  const double step = height / kPictureSteps, row = step / kStepRows;
  // The last card whole with the room below it the other steps leave below theirs (a page
  // that ends just under the card looks cut off), up to a fifth of the view (more is a blank
  // band); the view's top edge on a row that is blank across the picture, so it cuts through
  // nothing drawn: the nearest such row above that place that keeps the card whole, else the
  // nearest below it.
  const double cardEnd = (kPictureSteps - 1) * step + kLastStepBlankFrom * row;
  const double below = std::min((kLastStepEnd - kLastStepBlankFrom) * row, viewHeight / 5);
  const double least = std::max(0.0, cardEnd - viewHeight);
  const double target = std::min(end, std::max(least, cardEnd + below - viewHeight));
  std::optional<double> above, under;
  for (int s = 0; s < kPictureSteps; ++s) {
    for (const BlankRows& blank : kBlankRows) {
      const bool last = s == kPictureSteps - 1 && blank.from >= kLastStepBlankFrom;
      const double from = std::max(least, s * step + blank.from * row);
      const double to = std::min(end, last ? height : s * step + blank.to * row);
      if (from > to) continue;
      if (from <= target) {
        above = std::max(above.value_or(from), std::min(to, target));
      } else {
        under = std::min(under.value_or(from), from);
      }
    }
  }
  return above.value_or(under.value_or(end));
}

void KLGuideViewController::loadView() {
  AppPage::loadView();
  auto scroll = std::make_shared<ScrollView>(view().bounds());
  scroll->setBackgroundColor(Color::whiteColor());
  setView(scroll);

  const double W = scroll->bounds().width();
  auto picture = Image::named("teach_pic");
  if (!picture) Log::warning("app", "teach_pic is missing from the bundle");
  Size size = picture ? picture->size() : Size{};
  const double height = scaledHeight(size, W);
  auto imageView = std::make_shared<ImageView>(picture);
  imageView->setFrame({0, 0, W, height});
  // The picture's words, its steps from the top down, are its accessibility label.
  imageView->setAccessibilityLabel(
      "1 打开“设置”\n2 进入“通用”\n3 选择“键盘”\n4 添加新键盘：青岚输入法\n5 打开“允许完全访问”");
  scroll->addSubview(imageView);
  scroll->setContentSize({W, height});
  if (scrollToLast_)
    scroll->setContentOffset({0, lastScreenOffset(size, W, scroll->bounds().height())});
  setTitle("怎样启动青岚输入法");
}

}  // namespace pavona
