/*
 * The service agreement page: a web view placed under the title bar shows agreement.html from the
 * main bundle. The web view is resized whenever the page's frame changes.
 */
#include "keyboard/host/DXAgreementView.h"

#include "platform/Bundle.h"
#include "platform/Log.h"

namespace pavona {

DXAgreementView::DXAgreementView(platform::Rect frame) : KLInfoPage(frame, "服务协议") {
  web_ = std::make_shared<platform::WebView>(
      platform::Rect{0, titleBarTop() + 44, frame.width(), frame.height() - 44});
  addSubview(web_);
  if (auto page = platform::Bundle::main()->pathForResource("agreement", "html")) {
    // When the bundle has no agreement file, the warning is logged and the web view stays blank.
    web_->loadRequest("file://" + page->string());
  } else {
    platform::Log::warning("keyboard", "no agreement page in the bundle");
  }
}

void DXAgreementView::setFrame(const platform::Rect& frame) {
  KLInfoPage::setFrame(frame);
  // The same rule as in the constructor: 44 points below the title bar's top, with the height
  // reduced by 44.
  if (web_) web_->setFrame({0, titleBarTop() + 44, frame.width(), frame.height() - 44});
}

}  // namespace pavona
