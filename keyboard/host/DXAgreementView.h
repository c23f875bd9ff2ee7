#pragma once

#include <memory>

#include "keyboard/host/KLInfoPage.h"
#include "platform/WebView.h"

namespace pavona {

/// The service agreement, an HTML page from the bundle.
class DXAgreementView : public KLInfoPage {
 public:
  explicit DXAgreementView(platform::Rect frame);
  void setFrame(const platform::Rect& frame) override;
  platform::WebView& webView() { return *web_; }

 private:
  std::shared_ptr<platform::WebView> web_;
};

}  // namespace pavona
