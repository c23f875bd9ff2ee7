#pragma once

#include <memory>
#include <string>

#include "app/AppPage.h"
#include "platform/WebView.h"

namespace pavona {

/// The feedback form of the maker's server in a web view. It stays on that server: links to
/// other hosts are not followed inside the page.
class KLFeedbackViewController : public AppPage, public platform::WebViewDelegate {
 public:
  void viewDidLoad() override;
  bool shouldStartLoad(platform::WebView& web, const std::string& url,
                       platform::NavigationType type) override;
  std::shared_ptr<platform::WebView> webView() const { return web_; }

  /// The form's address: the server base over https (a local test server keeps its scheme).
  static std::string feedbackURL();
  /// "host[:port]" of an http(s) URL, lower case; empty when it has none.
  static std::string hostOf(const std::string& url);

 private:
  std::shared_ptr<platform::WebView> web_;
};

}  // namespace pavona
