/*
 * The about page, drawn below the title bar of its KLInfoPage base. The constructor creates the
 * icon and three centred labels with empty frames, and layoutSubviews gives them their places. The
 * version line joins the bundle's short version with its CFBundleVersion build number.
 */
#include "keyboard/host/DXAboutView.h"

#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLProductInfo.h"
#include "platform/Bundle.h"
#include "platform/Image.h"

namespace pavona {

using platform::Color;

namespace {

// Every line on the page is centred, with a clear background, so the page's colour shows through.
std::shared_ptr<platform::Label> centredLabel(platform::Rect frame, std::string text,
                                              Color colour) {
  auto label = std::make_shared<platform::Label>(frame);
  label->setText(std::move(text));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setTextColor(colour);
  label->setBackgroundColor(Color::clear());
  return label;
}

}  // namespace

DXAboutView::DXAboutView(platform::Rect frame) : KLInfoPage(frame, "关于") {
  icon_ = std::make_shared<platform::ImageView>(platform::Image::named("120_icon.png"));
  addSubview(icon_);

  auto bundle = platform::Bundle::main();
  const auto& info = bundle->infoDictionary();
  auto build = info.find("CFBundleVersion");
  // Without a CFBundleVersion entry the build is empty and the line ends in empty brackets, e.g.
  // "青岚输入法2.1（）版本".
  const std::string buildVersion = build != info.end() ? build->second.asString() : "";
  version_ =
      centredLabel({}, "青岚输入法" + bundle->shortVersionString() + "（" + buildVersion + "）版本",
                   KLPalette::kSecondaryText);
  addSubview(version_);

  siteTitle_ = centredLabel({}, "官网地址：", KLPalette::kSecondaryText);
  addSubview(siteTitle_);
  site_ = centredLabel({}, KLProductInfo::kWebDomain, KLPalette::kSecondaryText);
  addSubview(site_);
  // The labels were made with empty frames, so they are laid out here once; later size changes lay
  // them out again.
  layoutSubviews();
}

void DXAboutView::layoutSubviews() {
  // Laid out in the page's own bounds, the keyboard's, not the screen's.
  const platform::Rect app = bounds();
  const double top = titleBarTop();
  const platform::Size iconSize = icon_->image() ? icon_->image()->size() : platform::Size{};
  // The icon is centred horizontally, 80 points under the title bar, at the image's own size, or
  // zero size when the image is missing.
  icon_->setFrame({(app.width() - iconSize.width) / 2, top + 80, iconSize.width, iconSize.height});
  version_->setFrame({0, icon_->frame().maxY() + 20, app.width(), 20});
  // The site lines are measured from the bottom: the title sits 80 points above it and the address
  // 30 points below the title.
  siteTitle_->setFrame({0, app.height() - 80, app.width(), 20});
  site_->setFrame({0, siteTitle_->frame().y() + 30, app.width(), 20});
}

}  // namespace pavona
