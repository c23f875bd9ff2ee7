#pragma once

#include <memory>

#include "keyboard/host/KLInfoPage.h"
#include "platform/ImageView.h"

namespace pavona {

/// The about page: the icon, the keyboard's version and build, and the web site.
class DXAboutView : public KLInfoPage {
 public:
  explicit DXAboutView(platform::Rect frame);

  platform::ImageView& iconView() { return *icon_; }
  platform::Label& versionLabel() { return *version_; }
  platform::Label& siteTitleLabel() { return *siteTitle_; }
  platform::Label& siteLabel() { return *site_; }
  /// Places the icon and the lines in the page's bounds, whatever size a turn gives it.
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ImageView> icon_;
  std::shared_ptr<platform::Label> version_;
  std::shared_ptr<platform::Label> siteTitle_;
  std::shared_ptr<platform::Label> site_;
};

}  // namespace pavona
