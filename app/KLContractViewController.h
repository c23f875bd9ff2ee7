#pragma once

#include <memory>

#include "app/AppPage.h"
#include "platform/WebView.h"

namespace pavona {

/// The service agreement: the bundle's HTML page in a web view, read off the main thread.
class KLContractViewController : public AppPage {
 public:
  void viewDidLoad() override;
  std::shared_ptr<platform::WebView> webView() const { return web_; }

 private:
  std::shared_ptr<platform::WebView> web_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pavona
