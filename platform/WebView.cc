#include "platform/WebView.h"

#include <filesystem>

#include "platform/RunLoop.h"
#include "platform/UrlOpener.h"

namespace pavona::platform {
namespace {

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string s = url.substr(0, colon);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

WebView::WebView(Rect frame) : View(frame) {}

WebView::~WebView() = default;

void WebView::loadRequest(const std::string& url) { start(url, NavigationType::Other); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
  html_ = html;
  start(baseUrl.empty() ? "about:blank" : baseUrl, NavigationType::Other);
}

void WebView::reload() {
  if (!current_.empty()) start(current_, NavigationType::Reload);
}

void WebView::stopLoading() {
  loading_ = false;
  alive_ = std::make_shared<int>(0);  // pending completions die with the old token
}

void WebView::start(const std::string& url, NavigationType type) {
  if (delegate_ && !delegate_->shouldStartLoad(*this, url, type)) return;
  loads_.push_back(url);
  std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "file" && scheme != "about") {
    // Another application's URL: the system hands it over; the page stays as it was.
    UrlOpener::openURL(url);
    return;
  }
  current_ = url;
  loading_ = true;
  alive_ = std::make_shared<int>(0);  // a new load stops the one before it
  if (delegate_) delegate_->didStartLoad(*this);
  bool ok = true;
  std::string error;
  if (scheme == "file") {
    std::string path = url.substr(5);
    if (path.rfind("//", 0) == 0) path = path.substr(2);
    std::error_code ec;
    ok = std::filesystem::exists(path, ec);
    if (!ok) error = "file not found: " + path;
  }
  std::weak_ptr<int> alive = alive_;
  RunLoop::main()->post(
      [this, alive, ok, error] {
        if (alive.expired() || !loading_) return;
        loading_ = false;
        if (!delegate_) return;
        if (ok)
          delegate_->didFinishLoad(*this);
        else
          delegate_->didFailLoad(*this, error);
      },
      this);
}

}  // namespace pavona::platform
