#pragma once

#include <memory>
#include <string>

#include "keyboard/host/KLInfoPage.h"
#include "platform/NotificationCenter.h"
#include "platform/WebView.h"

namespace pavona {

/// The feedback form, a web page on the maker's server. The page is loaded from the server
/// base address, and the web view goes nowhere else: a link to another host is refused.
class RNFeedbackViewController : public KLInfoPage, public platform::WebViewDelegate {
 public:
  explicit RNFeedbackViewController(platform::Rect frame);
  void setFrame(const platform::Rect& frame) override;
  /// The device turned: the title bar takes the screen's width.
  void resetFrame();

  /// The form's address: the server base followed by the feedback path.
  static std::string feedbackURL();

  bool shouldStartLoad(platform::WebView& web, const std::string& url,
                       platform::NavigationType type) override;

  platform::WebView& webView() { return *web_; }
  int type = 0;
  bool fromGuide = false;

 private:
  std::shared_ptr<platform::WebView> web_;
  platform::ObserverToken orientation_;
};

}  // namespace pavona
