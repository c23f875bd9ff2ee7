#pragma once

#include <memory>
#include <string>

#include "app/AppPage.h"
#include "platform/Label.h"

namespace pavona {

/// The about page: the icon, the version and the maker's web site, underlined and tappable.
class KLAbountViewController : public AppPage {
 public:
  void viewDidLoad() override;
  /// Opens the maker's web site.
  void goWebSite();

  /// "Version 2.0(5)" from the bundle's short version and build.
  static std::string versionText();
  std::shared_ptr<platform::Label> versionLabel() const { return version_; }
  std::shared_ptr<platform::Label> webSiteLabel() const { return webSite_; }
  std::shared_ptr<platform::Layer> underline() const { return underline_; }

 private:
  std::shared_ptr<platform::Label> version_;
  std::shared_ptr<platform::Label> webSite_;
  std::shared_ptr<platform::Layer> underline_;
};

}  // namespace pavona
