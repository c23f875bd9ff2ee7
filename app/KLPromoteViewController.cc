#include "app/KLPromoteViewController.h"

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

void KLPromoteViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  const Rect bounds = view().bounds();
  const double W = bounds.width();
  auto scroll = std::make_shared<ScrollView>(bounds);
  view().addSubview(scroll);

  auto picture = Image::named("pavona_add");
  double height =
      picture && picture->size().width > 0 ? W * picture->size().height / picture->size().width : 0;
  auto imageView = std::make_shared<ImageView>(picture);
  imageView->setFrame({0, 0, W, height});
  scroll->addSubview(imageView);
  scroll->setContentSize({W, height});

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
