#include "app/KLGuideViewController.h"

#include <algorithm>
#include <cmath>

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
  // The last card whole, with the blank below it as far as the view reaches, and the view's
  // top edge on a row that is blank across the picture, so it cuts through nothing drawn.
  const double lowest =
      std::max(0.0, (kPictureSteps - 1) * step + kLastStepBlankFrom * row - viewHeight);
  for (int s = static_cast<int>(lowest / step); s < kPictureSteps; ++s) {
    for (const BlankRows& blank : kBlankRows) {
      const bool last = s == kPictureSteps - 1 && blank.from >= kLastStepBlankFrom;
      const double from = s * step + blank.from * row;
      const double to = last ? height : s * step + blank.to * row;
      const double offset = std::max(lowest, from);
      if (offset > end) return end;
      if (offset <= to) return offset;
    }
  }
  return end;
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
