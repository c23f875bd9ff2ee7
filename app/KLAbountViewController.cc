#include "app/KLAbountViewController.h"

#include <algorithm>

#include "app/AppInfo.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/Screen.h"
#include "platform/TextMeasurer.h"
#include "platform/UrlOpener.h"

namespace pavona {

using namespace platform;
namespace V = UIViewAdditions;

std::string KLAbountViewController::versionText() {
  const auto& info = Bundle::main()->infoDictionary();
  auto value = [&](const char* key) {
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second.asString();
  };
  return "Version " + value("CFBundleShortVersionString") + "(" + value("CFBundleVersion") + ")";
}

void KLAbountViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  setTitle("关于");
  view().setBackgroundColor(Color::whiteColor());
  const double W = V::width(view()), H = V::height(view());
  const Color grey = Color::white(0.2);
  const Font font = Font::named("HelveticaNeue-Light", 15);

  // The icon at 129 and the version at 270 leave a turned phone's page too short for them
  // above the web site, which keeps its place at the foot: there the two rise together to
  // the middle of the room above it, so that no text lies over another or off the page.
  constexpr double kIconTop = 129, kVersionTop = 270, kVersionHeight = 20, kClearance = 16;
  const double webSiteTop = H - 22 - 16;
  double rise = 0;
  if (kVersionTop + kVersionHeight + kClearance > webSiteTop) {
    const double stack = kVersionTop + kVersionHeight - kIconTop;
    rise = kIconTop - std::max(0.0, (webSiteTop - stack) / 2);
  }

  auto icon = std::make_shared<ImageView>(Image::named("about_icon"));
  icon->sizeToFit();
  view().addSubview(icon);
  V::setTop(*icon, kIconTop - rise);
  icon->setCenter({W / 2, icon->center().y});

  version_ = std::make_shared<Label>(Rect{0, 0, W, kVersionHeight});
  view().addSubview(version_);
  version_->setText(versionText());
  V::setTop(*version_, kVersionTop - rise);
  version_->setBackgroundColor(Color::clear());
  version_->setTextAlignment(TextAlignment::Center);
  version_->setFont(font);

  webSite_ = std::make_shared<Label>(Rect{0, 0, W, 16});
  view().addSubview(webSite_);
  webSite_->setText(AppInfo::kWebDomain);
  webSite_->setFont(font);
  webSite_->setTextColor(grey);
  webSite_->setTextAlignment(TextAlignment::Center);
  V::setBottom(*webSite_, H - 22);
  webSite_->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>(this, [this](GestureRecognizer&) { goWebSite(); }));
  webSite_->setUserInteractionEnabled(true);

  // A hairline exactly as wide as the domain, one pixel under it.
  const double w = TextMeasurer::shared()->measure(webSite_->text(), font).width;
  const double s = Screen::main().scale();
  underline_ = std::make_shared<Layer>();
  underline_->frame = {W / 2 - w / 2, V::bottom(*webSite_) + 1 / s, w, 1 / s};
  underline_->backgroundColor = grey;
  view().layer().addSublayer(underline_);
}

void KLAbountViewController::goWebSite() {
  if (auto* app = Application::shared())
    app->openExternalURL(AppInfo::kWebAddress);
  else
    UrlOpener::openURL(AppInfo::kWebAddress);
}

}  // namespace pavona
