#include "app/KLPromoteViewController.h"

#include <algorithm>

#include "app/AppInfo.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/ImageView.h"
#include "platform/NotificationCenter.h"
#include "platform/ScrollView.h"
#include "platform/SettingsStore.h"

namespace pavona {

using namespace platform;

bool KLPromoteViewController::dayTest(std::optional<double> installedTime, double now) {
  return installedTime && now - *installedTime > 86400;
}

Rect KLPromoteViewController::pictureFrame(Size picture, Size page) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const double scale = std::min(page.width / picture.width, page.height / picture.height);
  const Size size{picture.width * scale, picture.height * scale};
  return {(page.width - size.width) / 2, (page.height - size.height) / 2, size.width, size.height};
}

void KLPromoteViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  const Rect bounds = view().bounds();
  view().setBackgroundColor(Color::whiteColor());
  auto scroll = std::make_shared<ScrollView>(bounds);
  view().addSubview(scroll);

  // The picture sits whole in the page, centred, as large as the page lets it be: scaled to
  // the page's width alone, a turned phone would push its words below the fold and a tall
  // page would show a blank lower part. Its white ground runs on into the page's.
  auto picture = Image::named("pavona_add");
  auto imageView = std::make_shared<ImageView>(picture);
  imageView->setFrame(pictureFrame(picture ? picture->size() : Size{}, bounds.size));
  scroll->addSubview(imageView);
  scroll->setContentSize(bounds.size);

  navigationItem().titleView = std::make_shared<ImageView>(Image::named("promote-title"));
  navigationItem().titleView->sizeToFit();

  auto closeImage = Image::named("close_icon");
  Size closeSize = closeImage ? closeImage->size() : Size{22, 22};
  auto closeButton = Button::create(ButtonType::Custom, {0, 0, closeSize.width, closeSize.height});
  closeButton->setImage(closeImage);
  closeButton->addTarget(this, ControlEventTouchUpInside,
                         [this](Control&, const Event*) { close(); });
  navigationItem().rightButton = closeButton;
}

void KLPromoteViewController::close() {
  auto* nav = navigationController();
  if (nav == nullptr) return;
  nav->dismissViewController(true, [] {
    auto installed = SettingsStore::standard()->dateForKey(AppInfo::kInstalledTime);
    if (dayTest(installed, Clock::now()))
      NotificationCenter::defaultCenter().post(AppInfo::kPriceAlertNotification);
  });
}

}  // namespace pavona
