/*
 * Shows the bundled agreement page. viewDidLoad adds a resizing web view, reads agreement.html on
 * a global queue and posts the text to the main run loop to load. Weak references to the web view
 * and to alive_ let the posted work do nothing once the page or its controller is gone.
 */
#include "app/KLContractViewController.h"

#include <atomic>
#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace pavona {

using namespace platform;

void KLContractViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  setTitle("服务协议");
  web_ = std::make_shared<WebView>(view().bounds());
  web_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  view().addSubview(web_);

  std::weak_ptr<WebView> web = web_;
  std::weak_ptr<int> alive = alive_;
  DispatchQueue::global()->async([web, alive] {
    std::optional<std::string> html;
    if (auto path = Bundle::main()->pathForResource("agreement", "html"))
      html = FileManager::contentsAtPath(*path);
    if (!html) {
      // Static and atomic, so concurrent loads from several pages warn about the missing file only
      // once per process.
      static std::atomic<bool> logged{false};
      if (!logged.exchange(true)) Log::warning("app", "agreement.html is missing from the bundle");
    }
    RunLoop::main()->post([web, alive, html] {
      auto view = web.lock();
      if (!view || !alive.lock()) return;
      // Without the file the page stays blank rather than showing something half loaded.
      view->loadHTMLString(html.value_or(""));
    });
  });
}

}  // namespace pavona
